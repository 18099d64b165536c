/*
 * Blocking byte moves on a connected socket: reading exactly a count of bytes, writing the whole
 * of a buffer, and draining input until the peer closes. Each loop retries a call that a signal
 * interrupted and carries on from the bytes already moved.
 */
#include "net/SocketIo.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace socketio {

bool readInto(int fd, char *data, qsizetype count)
{
    qsizetype have = 0;
    while (have < count) {
        // A blocking socket returns short only on a signal, a close or an error.
        const ssize_t got = ::recv(fd, data + have, size_t(count - have), MSG_WAITALL);
        if (got > 0)
            have += got;
        else if (got == 0 || errno != EINTR)
            return false;
    }
    return true;
}

std::optional<QByteArray> readExactly(int fd, int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (!readInto(fd, bytes.data(), count))
        return std::nullopt;
    return bytes;
}

int writeAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (put >= 0) {
            sent += put;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd writable{fd, POLLOUT, 0};
            ::poll(&writable, 1, -1);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

void drainUntilClosed(int fd)
{
    char sink[512];
    for (;;) {
        const ssize_t got = ::recv(fd, sink, sizeof sink, 0);
        if (got == 0 || (got < 0 && errno != EINTR))
            return;
    }
}

} // namespace socketio
