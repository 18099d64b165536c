#include "net/TNMMsg.h"

#include "net/ESockError.h"
#include "net/HostLookup.h"
#include "net/Windows1252.h"
#include "net/WireFormat.h"
#include "posix/FdHandle.h"

#include <QScopeGuard>

#include <cerrno>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const char alreadyConnected[] = "Déjà connecté";
const char noRemoteAddress[] = "Adresse distante nulle";
const char connectionFailed[] = "La connection a échoué";
constexpr int alreadyInProgress = 10037;

// The application was asked to quit while the send waited.
struct ApplicationQuit {};

FdHandle openClientSocket()
{
    FdHandle fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.isOpen())
        throw socketError(errno);
    // Two small writes per message must not wait on delayed acknowledgements.
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// A connection given up is reset rather than closed: a close would still
// deliver what it had not sent, perhaps long after, when the network comes
// back; a move that late is no order any more.
void resetConnection(FdHandle &socket)
{
    if (!socket.isOpen())
        return;
    const linger now{1, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    socket.reset();
}

int pendingError(int fd)
{
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error;
}

} // namespace

TNMMsg::TNMMsg(QObject *parent) : QObject(parent) {}

QByteArray TNMMsg::SendMsg(const QString &text)
{
    refuseWhileBusy();
    const QByteArray name = toWindows1252(FromName);
    const QByteArray body = toWindows1252(text);
    try {
        wire::checkFramable(name, body);
    } catch (const ESockError &tooLong) {
        throw SendRefused(tooLong.what());
    }

    Exchange exchange;
    exchange.deadline = TimeOut > 0 ? QDeadlineTimer(TimeOut) : QDeadlineTimer(QDeadlineTimer::Forever);
    current_ = &exchange;
    textInFlight_ = text;
    const auto backToIdle = qScopeGuard([&] {
        if (current_ == &exchange)
            current_ = nullptr;
        resetConnection(exchange.socket); // kept open only by a send that did not end normally
    });
    try {
        connectTo(exchange, resolveHost(exchange));
        exchange.phase = Phase::Connected;
        QByteArray reply = this->exchange(exchange, name, body);
        exchange.socket.reset();
        return reply;
    } catch (const ApplicationQuit &) {
        return {};
    }
}

// The connection is reset at once but its descriptor stays the pending
// send's until that send unwinds: the wait it is in still watches that
// descriptor, and a new socket given the same number would have its events
// taken by that watch.
void TNMMsg::abandonPending()
{
    Exchange *pending = std::exchange(current_, nullptr);
    if (!pending)
        return;
    pending->cancel.cancel();
    if (pending->socket.isOpen()) {
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        ::connect(pending->socket.get(), &unspecified, sizeof unspecified); // a reset, as resetConnection's
    }
}

void TNMMsg::refuseWhileBusy() const
{
    if (!current_)
        return;
    if (current_->phase == Phase::Connected)
        throw SendRefused(alreadyConnected);
    throw SendRefused(socketErrorText(alreadyInProgress));
}

// False when the time limit passed first.
bool TNMMsg::waitOrGiveUp(Exchange &exchange, QSocketNotifier::Type direction) const
{
    const WaitEnd end = waitUntilReady(exchange.socket.get(), direction, exchange.deadline, &exchange.cancel);
    if (end == WaitEnd::Quit)
        throw ApplicationQuit{};
    if (end == WaitEnd::Abandoned || exchange.cancel.cancelled())
        throw SendAbandoned{};
    return end == WaitEnd::Finished;
}

quint32 TNMMsg::resolveHost(Exchange &exchange)
{
    HostResolution resolved = resolveIPv4(Host, exchange.deadline, &exchange.cancel);
    lookupFailure_ = resolved.lookupFailure;
    if (resolved.end == WaitEnd::Finished && !resolved.address && OnInvalidHost) {
        bool handled = false;
        OnInvalidHost(handled);
        if (handled) // the handler may have set another host
            resolved = resolveIPv4(Host, exchange.deadline, &exchange.cancel);
    }
    if (resolved.end == WaitEnd::Quit)
        throw ApplicationQuit{};
    if (resolved.end == WaitEnd::Abandoned || exchange.cancel.cancelled())
        throw SendAbandoned{};
    if (resolved.end == WaitEnd::TimedOut)
        throw socketError(ETIMEDOUT);
    if (!resolved.address)
        throw ESockError(noRemoteAddress);
    return *resolved.address;
}

void TNMMsg::connectTo(Exchange &exchange, quint32 address)
{
    exchange.socket = openClientSocket();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(Port);
    peer.sin_addr.s_addr = address;
    if (::connect(exchange.socket.get(), reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0)
        return;
    const int error = errno;
    if (error == EINPROGRESS) {
        // An attempt still pending at the time limit is given up, as the
        // system gives up one after its own connection time-out.
        if (waitOrGiveUp(exchange, QSocketNotifier::Write) && pendingError(exchange.socket.get()) == 0)
            return;
    } else if (error != ECONNREFUSED) {
        throw socketError(error); // rejected at once, the attempt never started
    }
    resetConnection(exchange.socket);
    if (OnConnectionFailed)
        OnConnectionFailed();
    throw ESockError(connectionFailed);
}

// Bounded like every other step: a server that takes nothing cannot hold
// the window, nor a stop behind it.
void TNMMsg::writeAll(Exchange &exchange, const QByteArray &bytes) const
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t put =
            ::send(exchange.socket.get(), bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (put >= 0)
            sent += put;
        else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitOrGiveUp(exchange, QSocketNotifier::Write))
                throw socketError(ETIMEDOUT);
        } else if (errno != EINTR) {
            throw socketError(errno);
        }
    }
}

QByteArray TNMMsg::exchange(Exchange &exchange, const QByteArray &name, const QByteArray &text)
{
    for (const QByteArray *field : {&name, &text})
        writeAll(exchange, wire::countedField(*field));
    if (OnMessageSent)
        OnMessageSent();

    QByteArray reply;
    while (reply.size() < wire::replySize) {
        char chunk[wire::replySize];
        const ssize_t got = ::recv(exchange.socket.get(), chunk, wire::replySize - reply.size(), 0);
        if (got > 0)
            reply.append(chunk, got);
        else if (got == 0)
            break; // the server closed first: a short reply is no failure
        else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitOrGiveUp(exchange, QSocketNotifier::Read))
                throw socketError(ETIMEDOUT);
        } else if (errno != EINTR) {
            throw socketError(errno);
        }
    }
    return reply;
}
