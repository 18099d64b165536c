// One message exchange on loopback through the message client and server,
// against the same bytes moved by plain blocking sockets, in the same run.
#include "ESockError.h"
#include "FdHandle.h"
#include "PlainSockets.h"
#include "SocketIo.h"
#include "TNMMSGServ.h"
#include "TNMMsg.h"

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

const QByteArray kNameField = "0003ABC";
const QByteArray kTextField = "0006COM::5";
const QByteArray kReply = "OK              ";

// The message server on a thread of its own, whose event loop stands in for the window's.
class ServerThread
{
public:
    ServerThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                m_server = new TNMMSGServ(0);
                m_server->OnMSG = [this](QObject *, const QString &, const QString &) { ++delivered; };
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    quint16 port() const { return m_server->listeningPort(); }

    std::atomic<long> delivered{0};

private:
    QThread m_thread;
    QObject m_anchor;
    TNMMSGServ *m_server = nullptr;
};

void BM_SendMsg(benchmark::State &state)
{
    ServerThread server;
    TNMMsg client;
    client.Host = "127.0.0.1";
    client.Port = server.port();
    client.FromName = "ABC";
    for (auto _ : state) {
        if (client.SendMsg("COM::5") != kReply)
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
        socketio::readExactly(client.get(), kNameField.size() + kTextField.size());
        socketio::writeAll(client.get(), kReply);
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
        socketio::writeAll(fd.get(), kNameField);
        socketio::writeAll(fd.get(), kTextField);
        if (socketio::readExactly(fd.get(), kReply.size()) != kReply)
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
            if (client.SendMsg("COM::5") == kReply)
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
