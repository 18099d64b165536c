#include "net/TNMMsg.h"

#include "net/ESockError.h"
#include "net/HostLookup.h"
#include "net/SocketIo.h"
#include "net/Windows1252.h"
#include "net/WireFormat.h"
#include "posix/FdHandle.h"

#include <QScopeGuard>

#include <cerrno>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const char alreadyConnected[] = "Déjà connecté";
const char noRemoteAddress[] = "Adresse distante nulle";
const char connectionFailed[] = "La connection a échoué";
constexpr int alreadyInProgress = 10037;

// The application was asked to quit while the send waited.
struct SendAbandoned {};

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
    wire::checkFramable(name, body);

    phase_ = Phase::SettingUp;
    deadline_ = TimeOut > 0 ? QDeadlineTimer(TimeOut) : QDeadlineTimer(QDeadlineTimer::Forever);
    const auto backToIdle = qScopeGuard([this] { phase_ = Phase::Idle; });
    try {
        const FdHandle fd = connectTo(resolveHost());
        phase_ = Phase::Connected;
        return exchange(fd.get(), name, body);
    } catch (const SendAbandoned &) {
        return {};
    }
}

void TNMMsg::refuseWhileBusy() const
{
    if (phase_ == Phase::Connected)
        throw ESockError(alreadyConnected);
    if (phase_ == Phase::SettingUp)
        throw ESockError(socketErrorText(alreadyInProgress));
}

// False when the time limit passed first.
bool TNMMsg::waitOrGiveUp(int fd, QSocketNotifier::Type direction) const
{
    const WaitEnd end = waitUntilReady(fd, direction, deadline_);
    if (end == WaitEnd::Quit)
        throw SendAbandoned{};
    return end == WaitEnd::Finished;
}

quint32 TNMMsg::resolveHost()
{
    HostResolution resolved = resolveIPv4(Host, deadline_);
    if (resolved.end == WaitEnd::Finished && !resolved.address && OnInvalidHost) {
        bool handled = false;
        OnInvalidHost(handled);
        if (handled)
            resolved = resolveIPv4(Host, deadline_); // the handler may have set another host
    }
    if (resolved.end == WaitEnd::Quit)
        throw SendAbandoned{};
    if (resolved.end == WaitEnd::TimedOut)
        throw socketError(ETIMEDOUT);
    if (!resolved.address)
        throw ESockError(noRemoteAddress);
    return *resolved.address;
}

FdHandle TNMMsg::connectTo(quint32 address)
{
    FdHandle fd = openClientSocket();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(Port);
    peer.sin_addr.s_addr = address;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&peer), sizeof peer) == 0)
        return fd;
    const int error = errno;
    if (error == EINPROGRESS) {
        // An attempt still pending at the time limit is given up, as the
        // system gives up one after its own connection time-out.
        if (waitOrGiveUp(fd.get(), QSocketNotifier::Write) && pendingError(fd.get()) == 0)
            return fd;
    } else if (error != ECONNREFUSED) {
        throw socketError(error); // rejected at once, the attempt never started
    }
    fd.reset();
    if (OnConnectionFailed)
        OnConnectionFailed();
    throw ESockError(connectionFailed);
}

QByteArray TNMMsg::exchange(int fd, const QByteArray &name, const QByteArray &text)
{
    for (const QByteArray *field : {&name, &text}) {
        if (const int error = socketio::writeAll(fd, wire::countedField(*field)))
            throw socketError(error);
    }
    if (OnMessageSent)
        OnMessageSent();

    QByteArray reply;
    while (reply.size() < wire::replySize) {
        char chunk[wire::replySize];
        const ssize_t got = ::recv(fd, chunk, wire::replySize - reply.size(), 0);
        if (got > 0)
            reply.append(chunk, got);
        else if (got == 0)
            break; // the server closed first: a short reply is no failure
        else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitOrGiveUp(fd, QSocketNotifier::Read))
                throw socketError(ETIMEDOUT);
        } else if (errno != EINTR) {
            throw socketError(errno);
        }
    }
    return reply;
}
