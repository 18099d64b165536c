/*
 * Two reference servers share one accept loop: a thread accepts on the loopback listener and hands
 * each connection to the derived take. serve reads two counted fields, writes the fixed reply,
 * then holds the connection until the client closes. Derived constructors start accepting once
 * complete, and destructors stop it before tearing down their own state.
 */
#include "bench/ReferenceServers.h"

#include "net/SocketIo.h"
#include "net/WireFormat.h"
#include "tests/net/PlainSockets.h"

#include <sys/socket.h>

ReferenceServer::ReferenceServer() : listener_(plain::listenOnLoopback(port_)) {}

void ReferenceServer::startAccepting()
{
    acceptor_ = std::thread([this] {
        for (;;) {
            FdHandle client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!client.isOpen())
                return;
            take(std::move(client));
        }
    });
}

void ReferenceServer::stopAccepting()
{
    ::shutdown(listener_.get(), SHUT_RDWR);
    acceptor_.join();
}

void ReferenceServer::serve(int fd)
{
    for (int field = 0; field < 2; ++field) {
        char count[wire::countSize];
        if (!socketio::readInto(fd, count, wire::countSize))
            return;
        const int size = wire::parseCount(QByteArrayView(count, wire::countSize)).value_or(-1);
        // A count that does not parse becomes -1, which ends the connection without a reply.
        if (size < 0)
            return;
        QByteArray bytes(size, Qt::Uninitialized);
        if (!socketio::readInto(fd, bytes.data(), size))
            return;
    }
    // Waits for the close only when writeAll returned 0, that is, after the whole reply went out.
    if (socketio::writeAll(fd, QByteArray::fromRawData(wire::reply, wire::replySize)) == 0)
        socketio::drainUntilClosed(fd);
}

ThreadPerConnectionServer::ThreadPerConnectionServer() { startAccepting(); }

ThreadPerConnectionServer::~ThreadPerConnectionServer()
{
    stopAccepting();
    // Each detached thread decrements running_, so this object must outlive them.
    while (running_ > 0)
        std::this_thread::yield();
}

void ThreadPerConnectionServer::take(FdHandle client)
{
    ++running_;
    // Releases the descriptor so it is not closed when take returns; the thread owns it again.
    std::thread([this, fd = client.release()] {
        const FdHandle owned(fd);
        serve(owned.get());
        --running_;
    }).detach();
}

PooledServer::PooledServer(int threads)
{
    for (int i = 0; i < threads; ++i)
        workers_.emplace_back([this] { work(); });
    startAccepting();
}

PooledServer::~PooledServer()
{
    stopAccepting();
    {
        const std::lock_guard lock(lock_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread &worker : workers_)
        worker.join();
}

void PooledServer::take(FdHandle client)
{
    {
        const std::lock_guard lock(lock_);
        clients_.push_back(std::move(client));
    }
    queued_.notify_one();
}

void PooledServer::work()
{
    for (;;) {
        FdHandle client;
        {
            std::unique_lock lock(lock_);
            queued_.wait(lock, [this] { return stopping_ || !clients_.empty(); });
            // Once stopping, workers still serve every queued client and return only when the
            // queue is empty.
            if (clients_.empty())
                return;
            client = std::move(clients_.front());
            clients_.pop_front();
        }
        serve(client.get());
    }
}
