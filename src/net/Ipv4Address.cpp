#include "net/Ipv4Address.h"

#include <arpa/inet.h>

std::optional<in_addr_t> parseIpv4(QStringView text)
{
    // inet_pton takes exactly four decimal numbers without leading zeros; a
    // NUL inside the text would hide what follows it.
    const QByteArray bytes = text.toLatin1();
    in_addr address{};
    if (bytes.contains('\0') || ::inet_pton(AF_INET, bytes.constData(), &address) != 1)
        return std::nullopt;
    return address.s_addr;
}

QString ipv4Text(in_addr_t address)
{
    const in_addr value{address};
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &value, text, sizeof text);
    return QString::fromLatin1(text);
}
