// One input is everything a client sends on one connection before it closes
// its side: the server's reading must end, without a crash or a leak, on any
// such stream.
#include "net/MessageReader.h"
#include "net/WireFormat.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A stream socket pair, as a served connection sees its client.
struct Connection {
    Connection()
    {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            std::abort();
    }
    ~Connection()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int server() const { return fds[0]; }
    int client() const { return fds[1]; }

    int fds[2] = {-1, -1};
};

// Writes what the socket buffer takes without waiting: a longer input reads
// as a client that closed once that much had gone out.
void sendAndClose(int fd, const uint8_t *data, size_t size)
{
    size_t sent = 0;
    while (sent < size) {
        const ssize_t put = ::send(fd, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0)
            sent += size_t(put);
        else if (put < 0 && errno != EINTR)
            break;
    }
    ::shutdown(fd, SHUT_WR);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Connection connection;
    sendAndClose(connection.client(), data, size);
    const auto message = readMessage(connection.server());
    // Four digits can never count past the largest field.
    if (message && (message->sFrom.size() > wire::maxFieldBytes || message->sMsg.size() > wire::maxFieldBytes))
        std::abort();
    return 0;
}
