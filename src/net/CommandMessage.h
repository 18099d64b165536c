#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// The texts two stations exchange besides chat: a drive order travels as
// "COM::" followed by its code in decimal.
QString commandMessage(std::uint8_t code);

// A station replies before it delivers, so an order counts as relayed only
// once the server's whole reply has come back: a shorter one (the server
// crashed or was killed in between) means it may never have arrived. Throws
// ESockError then, as for any send that failed.
void checkOrderAcknowledged(const QByteArray &reply);

// A received text that holds "COM::" anywhere is a command, never a chat line.
bool isCommandMessage(const QString &text);

// The order a command carries: the value of the text's sixth character when
// it is a decimal digit, wherever "COM::" stands in the text.
std::optional<std::uint8_t> receivedCommandCode(const QString &text);
