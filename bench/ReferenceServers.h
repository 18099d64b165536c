#pragma once

#include "posix/FdHandle.h"

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The least a server of the stations' protocol can do, to measure the
// station against: a thread accepts on loopback; each connection is read by
// its counts, answered, and held until the client closes.
class ReferenceServer {
public:
    ReferenceServer();
    virtual ~ReferenceServer() = default;

    quint16 port() const { return port_; }

protected:
    // Runs the accepting thread; call once the derived object is complete.
    void startAccepting();
    // Ends the accepting thread.
    void stopAccepting();
    static void serve(int fd);

private:
    virtual void take(FdHandle client) = 0;

    quint16 port_ = 0;
    FdHandle listener_;
    std::thread acceptor_;
};

// A thread started for each connection, left to end by itself.
class ThreadPerConnectionServer : public ReferenceServer {
public:
    ThreadPerConnectionServer();
    ~ThreadPerConnectionServer() override;

private:
    void take(FdHandle client) override;

    std::atomic<int> running_{0};
};

// Threads started once, each taking the next connection from a queue.
class PooledServer : public ReferenceServer {
public:
    explicit PooledServer(int threads = 8);
    ~PooledServer() override;

private:
    void take(FdHandle client) override;
    void work();

    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<FdHandle> clients_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};
