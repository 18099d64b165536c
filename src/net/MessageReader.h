#pragma once

#include <QString>

#include <optional>

// What a served connection reads before it replies: the name and the text,
// each by its four-digit count, decoded from Windows-1252.
struct ReceivedMessage {
    QString sFrom;
    QString sMsg;
};

// Blocks until both fields are complete. Nothing when the peer closed or
// failed first, or when a count does not read as a decimal integer: the
// connection is then beyond recovery.
std::optional<ReceivedMessage> readMessage(int fd);
