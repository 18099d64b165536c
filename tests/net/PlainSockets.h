#pragma once

#include "posix/FdHandle.h"

#include <QByteArray>
#include <QString>

#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

// The other copy, written with nothing but blocking sockets, to check ours against.
namespace plain {

// `address` at `port`: 127.0.0.1 unless told, or any other address of
// 127.0.0.0/8, which is all this machine's.
sockaddr_in loopback(quint16 port, const char *address = "127.0.0.1");
// A connection to `to` at `port`, from `from` when given (else from the
// system's choice).
FdHandle connectTo(quint16 port, const char *to = "127.0.0.1", const char *from = nullptr);
// Reads until the peer closes or resets; what has arrived by then.
QByteArray readAll(int fd);
void writeBytes(int fd, const QByteArray &bytes);
// Closes so that the peer sees a reset rather than an orderly close.
void resetAndClose(FdHandle &fd);
// A listening socket on 127.0.0.1 at a port the system picks.
FdHandle listenOnLoopback(quint16 &port);

// A listening port whose queue is full: a connection to it hangs in its
// handshake, as to a host behind a black hole.
class FullQueue {
public:
    FullQueue();
    quint16 port() const { return port_; }

private:
    FdHandle listener_;
    FdHandle fillers_[2]; // a backlog of 0 still takes one
    quint16 port_ = 0;
};

// A whole message as a client of any copy sends it.
QByteArray message(const QByteArray &name, const QByteArray &text);

// Runs work on a thread of its own while this thread's event loop turns,
// so that the server under test accepts and delivers meanwhile.
void runWhileServing(const std::function<void()> &work);

// A one-connection server that reads one message by its counts, then
// answers as told, and keeps what it read.
class OneShotServer {
public:
    enum class Answer { Reply, ReplyWhenReleased, NeverReply, CloseWithoutReply, ResetWithoutReply };

    explicit OneShotServer(Answer answer = Answer::Reply);
    ~OneShotServer();

    quint16 port() const { return port_; }
    // Waits for the connection's end; everything the client wrote, in order.
    QByteArray received();
    // True once a client connected at all.
    bool wasConnected();
    // Lets ReplyWhenReleased answer.
    void release() { released_.set_value(); }

private:
    void serveOne();

    Answer answer_;
    quint16 port_ = 0;
    FdHandle listener_;
    QByteArray received_;
    bool connected_ = false;
    std::promise<void> released_;
    std::thread thread_;
};

// A server that reads every message whole, notes when it came, and replies
// only to the text it is told to: for any other, a station hung after its
// kernel took the connection.
class SilentServer {
public:
    explicit SilentServer(const QString &answered);
    ~SilentServer();
    quint16 port() const { return port_; }
    struct Message {
        QString text;
        std::chrono::steady_clock::time_point at;
    };
    std::vector<Message> received();

private:
    quint16 port_ = 0;
    FdHandle listener_;
    std::mutex mutex_;
    std::vector<Message> received_;
    std::vector<FdHandle> held_;
    std::thread thread_;
};

} // namespace plain
