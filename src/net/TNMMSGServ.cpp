#include "TNMMSGServ.h"

#include "ESockError.h"
#include "MessageReader.h"
#include "ServedConnection.h"
#include "SocketIo.h"
#include "WireFormat.h"

#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A worker only reads, replies and waits; instrumented builds need deeper frames.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr size_t workerStackBytes = 1024 * 1024;
#else
constexpr size_t workerStackBytes = 64 * 1024;
#endif

// Out of descriptors, the pending connection stays queued; look again after this.
constexpr int acceptPauseMs = 100;

bool isOutOfDescriptors(int error) { return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM; }

} // namespace

struct TNMMSGServ::HandOver {
    ServedConnection *sender;
    QString sFrom;
    QString sMsg;
    bool ready = false; // its reply has gone out: it may be delivered
    bool done = false;
    bool failed = false;
};

TNMMSGServ::TNMMSGServ(quint16 port, QObject *parent) : QObject(parent) { listen(port); }

TNMMSGServ::~TNMMSGServ()
{
    acceptNotifier_.reset();
    listener_.reset();
    cancelAll();
    reapFinished();
}

void TNMMSGServ::listen(quint16 port)
{
    FdHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t size = sizeof local;
    if (!listener.isOpen() || ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || ::bind(listener.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0
        || ::listen(listener.get(), 1) != 0
        || ::getsockname(listener.get(), reinterpret_cast<sockaddr *>(&local), &size) != 0) {
        // Another copy on this machine may hold the port; the client side still works.
        const QString reason = socketErrorText(winsockNumberForErrno(errno));
        std::fprintf(stderr, "Serveur de messages : pas d'écoute sur le port %u (%s)\n", unsigned(port),
                     reason.toUtf8().constData());
        return;
    }
    listener_ = std::move(listener);
    port_ = ntohs(local.sin_port);
    acceptNotifier_ = std::make_unique<QSocketNotifier>(qintptr(listener_.get()), QSocketNotifier::Read);
    connect(acceptNotifier_.get(), &QSocketNotifier::activated, this, &TNMMSGServ::acceptPending);
}

// One connection per activation: the notifier fires again while more are
// pending, and a backlog of one rarely holds more, so looping on until the
// queue is empty would cost a failing accept per connection.
void TNMMSGServ::acceptPending()
{
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    FdHandle socket(::accept4(listener_.get(), reinterpret_cast<sockaddr *>(&peer), &size, SOCK_CLOEXEC));
    if (socket.isOpen()) {
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        startWorker(std::move(socket), QString::fromLatin1(text));
    } else if (isOutOfDescriptors(errno)) {
        pauseAccepting();
    }
    // Any other error ends only this attempt.
}

void TNMMSGServ::pauseAccepting()
{
    acceptNotifier_->setEnabled(false);
    QTimer::singleShot(acceptPauseMs, this, [this] { acceptNotifier_->setEnabled(true); });
}

void TNMMSGServ::startWorker(FdHandle socket, const QString &peerAddress)
{
    auto connection = std::make_unique<ServedConnection>(*this, std::move(socket), peerAddress);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, workerStackBytes);
    const std::lock_guard lock(lock_);
    const int failed = pthread_create(&connection->worker_, &attributes, &TNMMSGServ::workerMain, connection.get());
    pthread_attr_destroy(&attributes);
    if (!failed)
        served_.push_back(std::move(connection));
}

void *TNMMSGServ::workerMain(void *connection)
{
    auto &served = *static_cast<ServedConnection *>(connection);
    try {
        served.server_.serve(served);
    } catch (...) {
        // Whatever went wrong ends this connection only.
    }
    served.server_.finish(served);
    return nullptr;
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
    const bool replied = socketio::writeAll(fd, QByteArray(wire::reply, wire::replySize)) == 0;
    if (!handOver(message, replied) || message.failed)
        return;
    socketio::drainUntilClosed(fd);
}

bool TNMMSGServ::queue(HandOver &message)
{
    const std::lock_guard lock(lock_);
    if (cancelled_)
        return false;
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
    if (!replied)
        return false;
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

void TNMMSGServ::reapFinished()
{
    std::vector<std::unique_ptr<ServedConnection>> finished;
    {
        const std::lock_guard lock(lock_);
        const auto firstFinished = std::stable_partition(served_.begin(), served_.end(),
                                                         [](const auto &served) { return !served->finished_; });
        std::move(firstFinished, served_.end(), std::back_inserter(finished));
        served_.erase(firstFinished, served_.end());
    }
    for (const auto &served : finished)
        pthread_join(served->worker_, nullptr);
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
