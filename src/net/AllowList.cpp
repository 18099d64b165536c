/*
 * Parses allow-list items into address and mask pairs in network byte order, and tells whether an
 * address falls in any of them. parse splits each text on commas, trims each item and stops at the
 * first bad one. parseItem checks the address, then the prefix length, then the host bits.
 */
#include "net/AllowList.h"

#include "net/Ipv4Address.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int addressBits = 32;

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// ASCII digits only: QString's number parsing would also take "+8" or " 8".
std::optional<int> prefixLength(QStringView text)
{
    // At most two digits, so toInt sees no sign or space and cannot overflow; the range is then
    // checked by value.
    if (text.isEmpty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), isAsciiDigit))
        return std::nullopt;
    const int bits = text.toInt();
    if (bits > addressBits)
        return std::nullopt;
    return bits;
}

// Zero is handled apart because shifting a 32-bit value by 32 is undefined; for /24, all ones
// shifted left by 8 gives 0xFFFFFF00, which htonl puts into network byte order.
in_addr_t maskOf(int bits) { return bits == 0 ? 0 : htonl(~std::uint32_t(0) << (addressBits - bits)); }

} // namespace

ParsedAllowList AllowList::parse(const QStringList &texts)
{
    AllowList list;
    for (const QString &text : texts) {
        for (const QStringView spaced : QStringView(text).split(QLatin1Char(','))) {
            const QStringView item = spaced.trimmed();
            QString why;
            const std::optional<Network> network = parseItem(item, why);
            if (!network)
                return {std::nullopt, QStringLiteral("'%1': %2").arg(item, why)};
            list.networks_.push_back(*network);
        }
    }
    return {list, {}};
}

std::optional<AllowList::Network> AllowList::parseItem(QStringView item, QString &why)
{
    if (item.isEmpty()) {
        why = QStringLiteral("an empty item (give an address or a network)");
        return std::nullopt;
    }
    const qsizetype slash = item.indexOf(QLatin1Char('/'));
    // With no slash the whole item is the address, and the length is 32: a single host.
    const QStringView addressText = item.left(slash < 0 ? item.size() : slash);
    const std::optional<in_addr_t> address = parseIpv4(addressText);
    if (!address) {
        why = QStringLiteral("'%1' is not an IPv4 address (four numbers 0 to 255, as 192.168.1.20; no host names)")
                  .arg(addressText);
        return std::nullopt;
    }
    const std::optional<int> bits = slash < 0 ? addressBits : prefixLength(item.mid(slash + 1));
    if (!bits) {
        why = QStringLiteral("'%1' is not a prefix length (0 to 32)").arg(item.mid(slash + 1));
        return std::nullopt;
    }
    const in_addr_t mask = maskOf(*bits);
    if ((*address & ~mask) != 0) {
        why =
            QStringLiteral("host bits set under /%1 (the network is %2/%1)").arg(*bits).arg(ipv4Text(*address & mask));
        return std::nullopt;
    }
    return Network{*address, mask};
}

bool AllowList::allows(in_addr_t address) const
{
    // Address, mask and network are all in network byte order, so each comparison needs no
    // conversion.
    return networks_.empty() || std::any_of(networks_.begin(), networks_.end(), [address](const Network &network) {
               return (address & network.mask) == network.address;
           });
}
