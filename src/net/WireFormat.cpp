/*
 * Frames each field behind a zero-padded four-digit count, refuses a name or text too long for
 * that count, and reads a count field back as the length it announces.
 */
#include "net/WireFormat.h"

#include "net/ESockError.h"

#include <QString>

namespace wire {

static_assert(replySize == 16);

QByteArray countedField(const QByteArray &bytes)
{
    // A 5-byte name gives "0005" followed by its five bytes; rightJustified pads but never cuts,
    // so a longer count would widen the field.
    return QByteArray::number(bytes.size()).rightJustified(countSize, '0') + bytes;
}

namespace {

void checkFieldSize(const QByteArray &bytes, const char *what)
{
    if (bytes.size() > maxFieldBytes)
        throw ESockError(QStringLiteral("%1 trop long : %2 octets (%3 au plus)")
                             .arg(QLatin1String(what))
                             .arg(bytes.size())
                             .arg(maxFieldBytes));
}

} // namespace

void checkFramable(const QByteArray &name, const QByteArray &text)
{
    checkFieldSize(name, "Nom");
    checkFieldSize(text, "Message");
}

std::optional<int> parseCount(QByteArrayView field)
{
    if (field.size() != countSize)
        return std::nullopt;
    const bool negative = field.front() == '-';
    const QByteArrayView digits = negative ? field.sliced(1) : field;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // With countSize 4, "0012" gives 12, "-012" gives 0, and "12 3" gives nothing because of its
    // space.
    return negative ? 0 : value;
}

} // namespace wire
