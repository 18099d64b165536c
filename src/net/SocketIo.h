#pragma once

#include <QByteArray>

#include <optional>

// Blocking byte moves on a connected socket, shared by both ends.
namespace socketio {

// Fills data with exactly count bytes, as a rule in one call; false when the
// peer closed first or the socket failed.
bool readInto(int fd, char *data, qsizetype count);

// Exactly count bytes, or nothing when the peer closed first or the socket failed.
std::optional<QByteArray> readExactly(int fd, int count);

// Hands every byte to the socket, waiting without dispatching events when its
// buffer is full; returns 0 or the errno of the failure. Never raises SIGPIPE.
int writeAll(int fd, const QByteArray &bytes);

// Reads and drops bytes until the peer closes or resets the connection.
void drainUntilClosed(int fd);

} // namespace socketio
