#include "net/TNMMSGServ.h"

#include "net/DescriptorLimit.h"
#include "net/ESockError.h"
#include "net/Ipv4Address.h"
#include "net/MessageReader.h"
#include "net/ServedConnection.h"
#include "net/SocketIo.h"
#include "net/TakeWhere.h"
#include "net/WireFormat.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

// Connections that arrive together wait here until this thread accepts them
// all; a queue that overflows makes the kernel drop their handshakes, and
// their clients try again only a second later.
constexpr int listenBacklog = 128;

// Workers kept waiting between connections: enough for the few exchanges that
// overlap on a station; a burst beyond them starts threads that end with it.
constexpr int keptWorkers = 4;

// Out of descriptors, the pending connection stays queued; look again after this.
constexpr int acceptPauseMs = 100;

bool isOutOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

bool hasPendingConnection(int listener)
{
    pollfd readable{listener, POLLIN, 0};
    return ::poll(&readable, 1, 0) == 1;
}

} // namespace

struct TNMMSGServ::HandOver {
    ServedConnection *sender;
    QString sFrom;
    QString sMsg;
    bool ready = false; // its reply has gone out: it may be delivered
    bool done = false;
    bool failed = false;
};

TNMMSGServ::TNMMSGServ(quint16 port, in_addr_t address, QObject *parent)
    : QObject(parent), servedCap_(servedConnectionCap()),
      workers_(keptWorkers, "msg-server", [this] { wakeUp_.raise(); })
{
    listen(port, address);
}

TNMMSGServ::~TNMMSGServ()
{
    acceptNotifier_.reset();
    listener_.reset();
    cancelAll();
    reapFinished();
}

void TNMMSGServ::listen(quint16 port, in_addr_t address)
{
    FdHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = address;
    socklen_t size = sizeof local;
    if (!listener.isOpen() || ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(listener.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::listen(listener.get(), listenBacklog) != 0
        || ::getsockname(listener.get(), reinterpret_cast<sockaddr *>(&local), &size) != 0) {
        // Another copy on this machine may hold the port; the client side still works.
        const QString reason = socketErrorText(winsockNumberForErrno(errno));
        std::fprintf(stderr, "Serveur de messages : pas d'écoute sur %s, port %u (%s)\n",
                     ipv4Text(address).toUtf8().constData(), unsigned(port), reason.toUtf8().constData());
        return;
    }
    listener_ = std::move(listener);
    port_ = ntohs(local.sin_port);
    acceptNotifier_ = std::make_unique<QSocketNotifier>(qintptr(listener_.get()), QSocketNotifier::Read);
    connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, &TNMMSGServ::acceptPending);
}

// Every connection waiting, so that a burst is served in one wake-up, up to
// the cap. At the cap a waiting connection takes the place of one that only
// waits on its peer: otherwise peers that connect and stay silent would keep
// every later message out, a stop included.
void TNMMSGServ::acceptPending()
{
    reapFinished();
    for (;;) {
        if (int(served_.size()) >= servedCap_) {
            if (!hasPendingConnection(listener_.get()))
                return; // the next one to come wakes this again
            makeRoom();
            waitingForRoom_ = true; // the release resumes accepting
            acceptNotifier_->setEnabled(false);
            return;
        }
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        FdHandle socket(::accept4(listener_.get(), reinterpret_cast<sockaddr *>(&peer), &size, SOCK_CLOEXEC));
        if (!socket.isOpen()) {
            if (isOutOfDescriptors(errno))
                pauseAccepting(acceptPauseMs);
            return; // none waiting any more, or an error that ends only this attempt
        }
        startServing(std::move(socket), peer);
    }
}

// Closes the connection that has waited longest on its peer, one whose
// message was delivered before one still being read: a client that sent
// nothing yet gets no reply and so knows that its message did not arrive.
// A connection whose message is being handed over is never closed: its
// client has had the reply.
void TNMMSGServ::makeRoom()
{
    const std::lock_guard lock(lock_);
    ServedConnection *oldest = nullptr;
    const auto rank = [](const ServedConnection &c) { return c.phase_ == ServedConnection::Phase::Draining ? 0 : 1; };
    for (const auto &served : served_) {
        const ServedConnection &c = *served;
        if (c.finished_ || c.closedToMakeRoom_ || c.phase_ == ServedConnection::Phase::HandingOver)
            continue;
        if (!oldest || rank(c) < rank(*oldest) || (rank(c) == rank(*oldest) && c.waitingSince_ < oldest->waitingSince_))
            oldest = served.get();
    }
    if (!oldest)
        return; // every one is handing its message over: the next release makes room
    oldest->closedToMakeRoom_ = true;
    ::shutdown(oldest->socket_.get(), SHUT_RDWR); // its worker then ends and releases it
}

void TNMMSGServ::pauseAccepting(int ms)
{
    acceptNotifier_->setEnabled(false);
    QTimer::singleShot(ms, this, [this] { acceptNotifier_->setEnabled(true); });
}

void TNMMSGServ::startServing(FdHandle socket, const sockaddr_in &peer)
{
    auto connection = std::make_unique<ServedConnection>(std::move(socket), peer);
    ServedConnection &served = *connection;
    {
        const std::lock_guard lock(lock_);
        served_.push_back(std::move(connection));
    }
    if (!workers_.run([this, &served] { serveAndRelease(served); })) {
        const std::lock_guard lock(lock_);
        served_.pop_back(); // only this thread adds: it is still the last one
    }
}

void TNMMSGServ::serveAndRelease(ServedConnection &connection)
{
    try {
        serve(connection);
    } catch (...) {
        // Whatever went wrong ends this connection only.
    }
    finish(connection);
}

// A message takes its place in the delivery queue as soon as it has been
// read, before its reply goes out: a client sends its next message the
// moment it has the reply, and that one must not overtake this one (a stop
// delivered before the move it follows would leave the base moving).
void TNMMSGServ::serve(ServedConnection &connection)
{
    const int fd = connection.socket_.get();
    auto received = readMessage(fd);
    if (!received)
        return;
    HandOver message{&connection, std::move(received->sFrom), std::move(received->sMsg)};
    if (!queue(message))
        return;
    const bool replied = socketio::writeAll(fd, QByteArray::fromRawData(wire::reply, wire::replySize)) == 0;
    if (!handOver(message, replied) || message.failed)
        return;
    socketio::drainUntilClosed(fd);
}

bool TNMMSGServ::queue(HandOver &message)
{
    const std::lock_guard lock(lock_);
    if (cancelled_ || message.sender->closedToMakeRoom_)
        return false;
    message.sender->phase_ = ServedConnection::Phase::HandingOver;
    pending_.push_back(&message);
    return true;
}

// Marks the queued message deliverable once replied, or takes it out of the
// queue, and waits until the user-interface thread has delivered it.
bool TNMMSGServ::handOver(HandOver &message, bool replied)
{
    std::unique_lock lock(lock_);
    if (cancelled_)
        return false;
    if (replied)
        message.ready = true;
    else
        std::erase(pending_, &message);
    wakeUp_.raise();
    if (replied)
        changed_.wait(lock, [&] { return message.done || cancelled_; });
    return message.done;
}

void TNMMSGServ::deliverPending()
{
    // A handler waiting in a nested event loop lets the next hand-over be
    // dispatched: it stays queued until that handler has returned.
    if (delivering_)
        return;
    delivering_ = true;
    const auto done = qScopeGuard([this] { delivering_ = false; });
    for (;;) {
        HandOver *message = nullptr;
        {
            const std::lock_guard lock(lock_);
            if (pending_.empty() || !pending_.front()->ready)
                return; // the first one's reply is still going out: it raises the wake-up
            message = pending_.front();
            pending_.pop_front();
        }
        bool failed = false;
        if (OnMSG) {
            try {
                OnMSG(message->sender, message->sFrom, message->sMsg);
            } catch (...) {
                failed = true; // the reply has gone out already; this connection just ends
            }
        }
        const std::lock_guard lock(lock_);
        message->failed = failed;
        message->done = true;
        message->sender->phase_ = ServedConnection::Phase::Draining;
        message->sender->waitingSince_ = std::chrono::steady_clock::now();
        changed_.notify_all();
    }
}

void TNMMSGServ::finish(ServedConnection &connection)
{
    const std::lock_guard lock(lock_);
    connection.socket_.reset();
    connection.finished_ = true;
    changed_.notify_all();
    wakeUp_.raise();
}

void TNMMSGServ::onWake()
{
    deliverPending();
    reapFinished();
    workers_.reapExited();
    if (waitingForRoom_ && int(served_.size()) < servedCap_) {
        waitingForRoom_ = false;
        acceptNotifier_->setEnabled(true);
        acceptPending();
    }
}

void TNMMSGServ::reapFinished()
{
    std::vector<std::unique_ptr<ServedConnection>> finished; // deleted once the lock is let go
    const std::lock_guard lock(lock_);
    finished = takeWhere(served_, [](const auto &served) { return served->finished_; });
}

void TNMMSGServ::cancelAll()
{
    std::unique_lock lock(lock_);
    cancelled_ = true;
    pending_.clear();
    for (const auto &served : served_) {
        if (served->socket_.isOpen())
            ::shutdown(served->socket_.get(), SHUT_RDWR); // wakes a worker blocked on the client
    }
    changed_.notify_all();
    changed_.wait(lock, [this] {
        return std::all_of(served_.begin(), served_.end(), [](const auto &served) { return served->finished_; });
    });
}
