/*
 * Builds the command text that carries an order's code, reads a code back out of received text,
 * checks a server's reply against the station's acknowledgement, and renders chat lines with their
 * control characters made visible.
 */
#include "Relay.h"

#include "ESockError.h"
#include "WireFormat.h"

namespace {

const char orderNotAcknowledged[] = "Le serveur n'a pas accusé réception de l'ordre";
const QString commandPrefix = QStringLiteral("COM::");
constexpr qsizetype codeCharacter = 5;

// Keeps a line on one line: a newline, 0x0A, becomes U+240A, so nothing received can break the
// line it is shown in.
QString visibleText(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20)
            c = QChar(char16_t(0x2400 + u)); // control pictures: U+2400 NUL ... U+241F US
        else if (u == 0x7F)
            c = QChar(char16_t(0x2421)); // DEL
        else if (u >= 0x80 && u < 0xA0)
            c = QChar(char16_t(0xFFFD)); // C1 controls, bytes the character set leaves unused
    }
    return text;
}

} // namespace

QString commandMessage(std::uint8_t code) { return commandPrefix + QString::number(code); }

void checkOrderAcknowledged(const QByteArray &reply)
{
    if (reply != QByteArray(wire::reply, wire::replySize))
        throw ESockError(orderNotAcknowledged);
}

bool isCommandMessage(const QString &text) { return text.contains(commandPrefix); }

std::optional<std::uint8_t> receivedCommandCode(const QString &text)
{
    // The code is the one character after the five of the prefix: "COM::7" gives 7, while "COM::"
    // or "COM::x" gives none.
    if (text.size() <= codeCharacter)
        return std::nullopt;
    const QChar c = text.at(codeCharacter);
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return std::nullopt;
    return static_cast<std::uint8_t>(c.unicode() - '0');
}

QString chatLine(const QString &from, const QString &text)
{
    return visibleText(from) + QStringLiteral(" :: ") + visibleText(text);
}
