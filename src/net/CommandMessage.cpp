/*
 * Builds and reads the "COM::" texts that carry drive orders, and throws ESockError for a reply to
 * an order that is not exactly the wire format's full reply.
 */
#include "net/CommandMessage.h"

#include "net/ESockError.h"
#include "net/WireFormat.h"

namespace {

const char orderNotAcknowledged[] = "Le serveur n'a pas accusé réception de l'ordre";
const QString commandPrefix = QStringLiteral("COM::");
// The code sits just past the five-character prefix: "COM::3" gives 3.
constexpr qsizetype codeCharacter = 5;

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
    // A text of five characters or fewer has no character at index 5, so it carries no code.
    if (text.size() <= codeCharacter)
        return std::nullopt;
    const QChar c = text.at(codeCharacter);
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        return std::nullopt;
    return static_cast<std::uint8_t>(c.unicode() - '0');
}
