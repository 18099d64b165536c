/*
 * Blocking-socket helpers for tests: building loopback addresses, connecting, reading until the
 * peer stops, writing through socketio::writeAll, and closing with a reset. Three servers each own
 * a listener on a port the system picks. FullQueue fills its backlog so that later connects stall.
 * OneShotServer serves one client by its four-digit counts on a thread of its own. SilentServer
 * accepts in a loop and keeps every connection open. runWhileServing runs client work on a worker
 * while this thread's event loop turns.
 */
#include "tests/net/PlainSockets.h"

#include "net/SocketIo.h"
#include "net/WakeUp.h"
#include "net/WireFormat.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plain {

sockaddr_in loopback(quint16 port, const char *address)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    // inet_pton returns 1 only for valid dotted text; on failure the test is marked failed, but
    // the address is still returned.
    if (::inet_pton(AF_INET, address, &socketAddress.sin_addr) != 1)
        ADD_FAILURE() << "not an IPv4 address: " << address;
    return socketAddress;
}

FdHandle connectTo(quint16 port, const char *to, const char *from)
{
    FdHandle fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Port 0 fixes only the source address and leaves the source port to the system.
    if (from) {
        const sockaddr_in source = loopback(0, from);
        if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&source), sizeof source) != 0)
            ADD_FAILURE() << "bind to " << from << ": " << std::strerror(errno);
    }
    const sockaddr_in address = loopback(port, to);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        ADD_FAILURE() << "connect to " << to << ": " << std::strerror(errno);
    return fd;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char chunk[4096];
    ssize_t got;
    // recv gives 0 on an orderly close and -1 on a reset or error; either ends the loop, so bytes
    // that came before a reset are kept.
    while ((got = ::recv(fd, chunk, sizeof chunk, 0)) > 0)
        bytes.append(chunk, got);
    return bytes;
}

void writeBytes(int fd, const QByteArray &bytes) { EXPECT_EQ(socketio::writeAll(fd, bytes), 0); }

void resetAndClose(FdHandle &fd)
{
    // Linger on with a zero timeout makes the close send a reset and drop any unsent data.
    const linger abort{1, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    fd.reset();
}

FdHandle listenOnLoopback(quint16 &port)
{
    FdHandle fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    // getsockname after bind reads back the port the system chose for port 0.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(fd.get(), 16) != 0 || ::getsockname(fd.get(), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        ADD_FAILURE() << "listen: " << std::strerror(errno);
    port = ntohs(address.sin_port);
    return fd;
}

FullQueue::FullQueue() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    sockaddr_in address = loopback(0);
    socklen_t size = sizeof address;
    if (::bind(listener_.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener_.get(), 0) != 0
        || ::getsockname(listener_.get(), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        ADD_FAILURE() << "listen: " << std::strerror(errno);
    port_ = ntohs(address.sin_port);
    // The two fillers are never accepted, so they hold the queue; non-blocking, their connects
    // return at once instead of waiting for the handshake.
    for (FdHandle &filler : fillers_) {
        filler = FdHandle(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        ::connect(filler.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
}

QByteArray message(const QByteArray &name, const QByteArray &text)
{
    // A four-digit, zero-padded count, then the bytes: "ABC" becomes "0003ABC"; a size above 9999
    // keeps all its digits.
    const auto counted = [](const QByteArray &bytes) {
        return QByteArray::number(bytes.size()).rightJustified(4, '0') + bytes;
    };
    return counted(name) + counted(text);
}

void runWhileServing(const std::function<void()> &work)
{
    QEventLoop loop;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // On timeout the loop exits with 1, but the join below still waits for work to return.
    QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
        ADD_FAILURE() << "the exchange did not end within 60 s";
        loop.exit(1);
    });
    watchdog.start(60000);
    // Raising done once work has returned is what ends loop.exec, unless the watchdog fired first.
    WakeUp done([&] { loop.quit(); });
    std::thread worker([&] {
        work();
        done.raise();
    });
    loop.exec();
    worker.join();
}

// port_ is declared before listener_, so its default 0 is set first and then overwritten by
// listenOnLoopback; thread_ starts only after all members are ready.
OneShotServer::OneShotServer(Answer answer) : answer_(answer), listener_(listenOnLoopback(port_))
{
    thread_ = std::thread([this] { serveOne(); });
}

OneShotServer::~OneShotServer()
{
    if (thread_.joinable()) {
        ::shutdown(listener_.get(), SHUT_RDWR); // ends an accept that no client will satisfy
        thread_.join();
    }
}

void OneShotServer::serveOne()
{
    FdHandle client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!client.isOpen())
        return;
    connected_ = true;
    // Each field is a four-character count, then that many bytes. A count that toInt reads as 0 or
    // less, such as "-001" or "00.1", reads no body. received_ keeps counts and bodies in the
    // order they were read.
    for (int field = 0; field < 2; ++field) {
        const auto count = socketio::readExactly(client.get(), 4);
        if (!count)
            return;
        received_ += *count;
        if (const int size = count->toInt(); size > 0)
            received_ += socketio::readExactly(client.get(), size).value_or(QByteArray());
    }
    switch (answer_) {
    case Answer::ReplyWhenReleased:
        // Blocks until release(), then falls into Reply; Reply sends 16 bytes and then reads on
        // until the client stops.
        released_.get_future().wait();
        [[fallthrough]];
    case Answer::Reply:
        writeBytes(client.get(), "OK              ");
        [[fallthrough]];
    case Answer::NeverReply:
        received_ += readAll(client.get());
        break;
    case Answer::CloseWithoutReply:
        break;
    case Answer::ResetWithoutReply:
        resetAndClose(client);
        break;
    }
}

QByteArray OneShotServer::received()
{
    // Joining first means received_ is read only after the server thread has finished writing it.
    if (thread_.joinable())
        thread_.join();
    return received_;
}

bool OneShotServer::wasConnected()
{
    ::shutdown(listener_.get(), SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    return connected_;
}

SilentServer::SilentServer(const QString &answered) : listener_(listenOnLoopback(port_))
{
    thread_ = std::thread([this, answered] {
        for (;;) {
            FdHandle fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!fd.isOpen())
                return;
            const auto field = [&] {
                const auto count = socketio::readExactly(fd.get(), wire::countSize);
                return count ? socketio::readExactly(fd.get(), count->toInt()) : std::nullopt;
            };
            const auto name = field();
            const auto text = field();
            // An incomplete message is neither recorded nor held.
            if (!name || !text)
                continue;
            const std::lock_guard lock(mutex_);
            received_.push_back({QString::fromLatin1(*text), std::chrono::steady_clock::now()});
            if (QString::fromLatin1(*text) == answered)
                socketio::writeAll(fd.get(), QByteArray(wire::reply, wire::replySize));
            // Holding the connection keeps it open, so the peer sees no close.
            held_.push_back(std::move(fd));
        }
    });
}

SilentServer::~SilentServer()
{
    ::shutdown(listener_.get(), SHUT_RDWR);
    thread_.join();
}

std::vector<SilentServer::Message> SilentServer::received()
{
    // The lock guards against the accept thread appending meanwhile; the caller gets a copy.
    const std::lock_guard lock(mutex_);
    return received_;
}

} // namespace plain
