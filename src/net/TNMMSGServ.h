#pragma once

#include "net/WakeUp.h"
#include "net/WireFormat.h"
#include "net/WorkerPool.h"
#include "posix/FdHandle.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <netinet/in.h>

class QSocketNotifier;
class ServedConnection;

// The message server: listens from creation to destruction, serves every
// connection on a worker of its own and hands each message to OnMSG on the
// thread that created it (the user-interface thread), one at a time.
class TNMMSGServ : public QObject {
    Q_OBJECT

public:
    // Listens on `address` (network byte order), by default every address of this machine.
    explicit TNMMSGServ(quint16 port = wire::stationPort, in_addr_t address = INADDR_ANY, QObject *parent = nullptr);
    // Cancels the connections still served and waits for their workers.
    ~TNMMSGServ() override;

    // Sender is the served connection; an exception it throws ends that connection only.
    std::function<void(QObject *Sender, const QString &sFrom, const QString &sMsg)> OnMSG;

    // 0 when the port could not be bound or listened on.
    quint16 listeningPort() const { return port_; }
    // The most connections served at once, set from the descriptor limit at creation.
    int servedCap() const { return servedCap_; }

private:
    struct HandOver;

    void listen(quint16 port, in_addr_t address);
    void acceptPending();
    void makeRoom();
    void pauseAccepting(int ms);
    void startServing(FdHandle socket, const sockaddr_in &peer);
    void serveAndRelease(ServedConnection &connection);
    void serve(ServedConnection &connection);
    bool queue(HandOver &message);
    bool handOver(HandOver &message, bool replied);
    void deliverPending();
    void finish(ServedConnection &connection);
    void onWake();
    void reapFinished();
    void cancelAll();

    FdHandle listener_;
    quint16 port_ = 0;
    const int servedCap_;
    std::unique_ptr<QSocketNotifier> acceptNotifier_;
    bool delivering_ = false;     // this thread only: a handler is running, maybe in a nested wait
    bool waitingForRoom_ = false; // this thread only: accepting resumes at the next release

    // The one lock: the served connections and the hand-overs between workers and this thread.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<ServedConnection>> served_;
    std::deque<HandOver *> pending_;
    bool cancelled_ = false;

    // Workers wake this thread for a hand-over or a release. A kernel counter
    // merges the wake-ups of any number of workers into one and posts nothing.
    WakeUp wakeUp_{[this] { onWake(); }};
    WorkerPool workers_;
};
