// One message exchange on loopback through the message client and server,
// against the same bytes moved by plain blocking sockets, in the same run;
// and the allow list's check, which a server given --allow makes on every
// message.
#include "bench/AllowLists.h"
#include "net/ESockError.h"
#include "net/SocketIo.h"
#include "net/TNMMSGServ.h"
#include "net/TNMMsg.h"
#include "posix/FdHandle.h"
#include "tests/net/PlainSockets.h"

#include <QCoreApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

const QByteArray nameField = "0003ABC";
const QByteArray textField = "0006COM::5";
const QByteArray reply = "OK              ";

// The message server on a thread of its own, whose event loop stands in for the window's.
class ServerThread {
public:
    ServerThread()
    {
        thread_.start();
        anchor_.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &anchor_,
            [this] {
                server_ = new TNMMSGServ(0);
                server_->OnMSG = [this](QObject *, const QString &, const QString &) { ++delivered; };
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(
            &anchor_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return server_->listeningPort(); }

    std::atomic<long> delivered{0};

private:
    QThread thread_;
    QObject anchor_;
    TNMMSGServ *server_ = nullptr;
};

void BM_SendMsg(benchmark::State &state)
{
    ServerThread server;
    TNMMsg client;
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.FromName = "ABC";
    for (auto _ : state) {
        if (client.SendMsg("COM::5") != reply)
            state.SkipWithError("short reply");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMsg)->UseRealTime();

// The least a copy can do: one accepting thread, exact reads, the reply, wait for the close.
void servePlainly(int listener)
{
    for (;;) {
        FdHandle client(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.isOpen())
            return;
        socketio::readExactly(client.get(), nameField.size() + textField.size());
        socketio::writeAll(client.get(), reply);
        socketio::drainUntilClosed(client.get());
    }
}

void BM_PlainSockets(benchmark::State &state)
{
    quint16 port = 0;
    FdHandle listener = plain::listenOnLoopback(port);
    const sockaddr_in address = plain::loopback(port);
    std::thread server(servePlainly, listener.get());
    for (auto _ : state) {
        FdHandle fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
        socketio::writeAll(fd.get(), nameField);
        socketio::writeAll(fd.get(), textField);
        if (socketio::readExactly(fd.get(), reply.size()) != reply)
            state.SkipWithError("short reply");
    }
    ::shutdown(listener.get(), SHUT_RDWR);
    server.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainSockets)->UseRealTime();

// Sixteen clients sending at once, each from its own thread and event loop.
ServerThread *sharedServer = nullptr;
std::atomic<long> sentBySixteen{0};
std::atomic<long> failedBySixteen{0};

void BM_SixteenClients(benchmark::State &state)
{
    if (state.thread_index() == 0) {
        sharedServer = new ServerThread;
        sentBySixteen = 0;
        failedBySixteen = 0;
    }
    TNMMsg client;
    client.Host = "127.0.0.1";
    client.FromName = "ABC";
    for (auto _ : state) {
        client.Port = sharedServer->port();
        try {
            if (client.SendMsg("COM::5") == reply)
                ++sentBySixteen;
        } catch (const ESockError &) {
            ++failedBySixteen; // the kernel's answer to a burst beyond a backlog of one
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        // Every reply means the message was taken; wait for the last hand-overs.
        while (sharedServer->delivered < sentBySixteen)
            QThread::msleep(1);
        state.counters["lost"] = double(sentBySixteen - sharedServer->delivered);
        state.counters["failed_sends"] = double(failedBySixteen);
        delete sharedServer;
    }
}
BENCHMARK(BM_SixteenClients)->Threads(16)->UseRealTime();

// The peer matches the last entry only: the most a check costs.
void BM_Allows(benchmark::State &state)
{
    const AllowList list = allowListEndingWithLoopback(int(state.range(0)));
    in_addr_t peer = htonl(INADDR_LOOPBACK);
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer);
        benchmark::DoNotOptimize(list.allows(peer));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Allows)->Arg(1)->Arg(4)->Arg(16);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
