#include "PlainSockets.h"
#include "ServedConnection.h"
#include "TNMMSGServ.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace {

const QByteArray okReply = "OK              ";

struct Received {
    QString from;
    QString msg;
    bool operator==(const Received &) const = default;
};

void PrintTo(const Received &r, std::ostream *out)
{
    *out << '{' << r.from.toStdString() << ", " << r.msg.toStdString() << '}';
}

// Turns this thread's event loop for a while, as the window does between events.
void serveFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU the whole process used while the event loop turned for ms milliseconds.
double cpuWhileServing(int ms)
{
    const double before = processCpuSeconds();
    serveFor(ms);
    return processCpuSeconds() - before;
}

enum class Write { AtOnce, ByteByByte };
enum class Then { Close, ResetAfterReply };

// What a client of any copy does: write, end its side, read the answer.
QByteArray exchange(quint16 port, const QByteArray &bytes, Write how = Write::AtOnce, Then then = Then::Close)
{
    FdHandle fd = plain::connectTo(port);
    if (how == Write::ByteByByte) {
        const int on = 1;
        ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        for (const char byte : bytes) {
            plain::writeBytes(fd.get(), QByteArray(1, byte));
            ::usleep(1000);
        }
    } else {
        plain::writeBytes(fd.get(), bytes);
    }
    if (then == Then::ResetAfterReply) {
        char reply[16];
        const ssize_t got = ::recv(fd.get(), reply, sizeof reply, MSG_WAITALL);
        plain::resetAndClose(fd);
        return QByteArray(reply, int(std::max<ssize_t>(got, 0)));
    }
    ::shutdown(fd.get(), SHUT_WR);
    return plain::readAll(fd.get());
}

class Server : public testing::Test {
protected:
    Server()
    {
        server->OnMSG = [this](QObject *sender, const QString &from, const QString &msg) {
            EXPECT_FALSE(inHandler) << "handlers must run one at a time";
            EXPECT_EQ(qobject_cast<ServedConnection *>(sender)->peerAddress(), "127.0.0.1");
            received.push_back({from, msg});
        };
    }

    quint16 port() const { return server->listeningPort(); }

    std::unique_ptr<TNMMSGServ> server = std::make_unique<TNMMSGServ>(0);
    std::vector<Received> received;
    bool inHandler = false;
};

struct ServeCase {
    const char *what;
    QByteArray bytes;
    Write how;
    Then then;
    QByteArray reply;
    std::vector<Received> delivered;
};

TEST_F(Server, ReadsByExactCountsRepliesAndDelivers)
{
    const QByteArray longest(9999, 'n');
    const std::vector<ServeCase> cases = {
        {"the example", "0003ABC0006COM::5", Write::AtOnce, Then::Close, okReply, {{"ABC", "COM::5"}}},
        {"one byte per segment", "0003ABC0006COM::5", Write::ByteByByte, Then::Close, okReply, {{"ABC", "COM::5"}}},
        {"empty fields", "00000000", Write::AtOnce, Then::Close, okReply, {{"", ""}}},
        {"negative name count", "-0010003abc", Write::AtOnce, Then::Close, okReply, {{"", "abc"}}},
        {"longest name",
         "9999" + longest + "0000",
         Write::AtOnce,
         Then::Close,
         okReply,
         {{QString::fromLatin1(longest), ""}}},
        {"Windows-1252 bytes",
         "0002\xE9\x80"
         "0001\x9C",
         Write::AtOnce,
         Then::Close,
         okReply,
         {{"é€", "œ"}}},
        {"extra bytes after the text", "0001a0001bgarbage", Write::AtOnce, Then::Close, okReply, {{"a", "b"}}},
        {"reset after the reply", "0001a0001b", Write::AtOnce, Then::ResetAfterReply, okReply, {{"a", "b"}}},
        {"four spaces", "    0001b", Write::AtOnce, Then::Close, "", {}},
        {"a dot among digits", "00.1a0001b", Write::AtOnce, Then::Close, "", {}},
        {"bad text count", "0001a00.1b", Write::AtOnce, Then::Close, "", {}},
        {"closed in the name count", "00", Write::AtOnce, Then::Close, "", {}},
        {"closed in the name", "0003AB", Write::AtOnce, Then::Close, "", {}},
        {"closed in the text count", "0003ABC00", Write::AtOnce, Then::Close, "", {}},
        {"closed in the text", "0003ABC0006COM", Write::AtOnce, Then::Close, "", {}},
        {"nothing at all", "", Write::AtOnce, Then::Close, "", {}},
    };
    for (const auto &c : cases) {
        received.clear();
        QByteArray reply;
        plain::runWhileServing([&] { reply = exchange(port(), c.bytes, c.how, c.then); });
        serveFor(20); // a wrongly delivered message would show up here
        EXPECT_EQ(reply, c.reply) << c.what;
        EXPECT_EQ(received, c.delivered) << c.what;
    }
}

TEST_F(Server, TwoClientsAtOnceAreBothServedAndHandledOneAfterTheOther)
{
    server->OnMSG = [this](QObject *, const QString &from, const QString &msg) {
        EXPECT_FALSE(inHandler) << "handlers must run one at a time";
        inHandler = true;
        serveFor(50); // a handler that waits, as a send from it would, lets the next arrive meanwhile
        received.push_back({from, msg});
        inHandler = false;
    };
    QByteArray replies[2];
    plain::runWhileServing([&] {
        std::thread second([&] { replies[1] = exchange(port(), plain::message("B", "two")); });
        replies[0] = exchange(port(), plain::message("A", "one"));
        second.join();
    });
    EXPECT_EQ(replies[0], okReply);
    EXPECT_EQ(replies[1], okReply);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_NE(received[0], received[1]);
}

TEST_F(Server, RepliesBeforeTheHandlerAndAThrowingHandlerEndsOnlyThatConnection)
{
    std::promise<QByteArray> replyRead;
    auto replySeen = replyRead.get_future();
    bool replyBeforeHandler = false;
    server->OnMSG = [&](QObject *, const QString &, const QString &) {
        replyBeforeHandler = replySeen.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        throw std::runtime_error("handler failed");
    };
    plain::runWhileServing([&] {
        FdHandle fd = plain::connectTo(port());
        plain::writeBytes(fd.get(), plain::message("A", "x"));
        char reply[16];
        replyRead.set_value(QByteArray(reply, int(::recv(fd.get(), reply, sizeof reply, MSG_WAITALL))));
        EXPECT_EQ(plain::readAll(fd.get()), ""); // closed by the server once the handler failed
    });
    EXPECT_TRUE(replyBeforeHandler);
    EXPECT_EQ(replySeen.get(), okReply);

    server->OnMSG = [this](QObject *, const QString &from, const QString &msg) { received.push_back({from, msg}); };
    QByteArray reply;
    plain::runWhileServing([&] { reply = exchange(port(), plain::message("B", "y")); });
    EXPECT_EQ(reply, okReply);
    EXPECT_EQ(received, (std::vector<Received>{{"B", "y"}}));
}

// Paced so that a backlog of one does not turn this into SYN retries, which
// cost a second each. Under ThreadSanitizer starting a worker takes some 17 ms
// (the shadow of its stack is mapped and cleared), so fewer connections, paced
// slower, keep the run short there.
#if defined(__SANITIZE_THREAD__)
constexpr int idleConnections = 200;
constexpr useconds_t connectPacingUs = 25000;
#else
constexpr int idleConnections = 1000;
constexpr useconds_t connectPacingUs = 1000;
#endif

TEST_F(Server, AThousandIdleConnectionsCostNoCpuAndANewClientIsServedAtOnce)
{
    std::vector<FdHandle> idle;
    plain::runWhileServing([&] {
        for (int i = 0; i < idleConnections; ++i) {
            idle.push_back(plain::connectTo(port()));
            ::usleep(connectPacingUs);
        }
    });
    serveFor(100); // the last ones are accepted
    EXPECT_LT(cpuWhileServing(500), 0.25);
    QByteArray reply;
    plain::runWhileServing([&] { reply = exchange(port(), plain::message("A", "after")); });
    EXPECT_EQ(reply, okReply);
    EXPECT_EQ(received, (std::vector<Received>{{"A", "after"}}));
    idle.clear();
    serveFor(50);
}

int openDescriptorCount()
{
    int count = 0;
    DIR *dir = ::opendir("/proc/self/fd");
    while (::readdir(dir))
        ++count;
    ::closedir(dir);
    return count - 3; // ".", ".." and the directory's own descriptor
}

TEST_F(Server, OutOfDescriptorsAcceptingPausesWithoutSpinningAndResumes)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens files of its own to check the program
    // (its type checks read the memory map), so it fails here before we do.
    GTEST_SKIP() << "needs file descriptors that the sanitizer runtime takes";
#endif
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    FdHandle client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    rlimit exhausted = original;
    exhausted.rlim_cur = rlim_t(openDescriptorCount());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    const double cpu = cpuWhileServing(500);
    ::setrlimit(RLIMIT_NOFILE, &original);
    EXPECT_LT(cpu, 0.25);
    EXPECT_TRUE(received.empty());

    QByteArray reply;
    plain::runWhileServing([&] {
        plain::writeBytes(client.get(), plain::message("A", "late"));
        ::shutdown(client.get(), SHUT_WR);
        reply = plain::readAll(client.get());
    });
    EXPECT_EQ(reply, okReply);
    EXPECT_EQ(received, (std::vector<Received>{{"A", "late"}}));
}

TEST_F(Server, ExitCancelsAWorkerWaitingOnTheHandOverAndOneWaitingOnASilentClient)
{
    FdHandle silent, delivering;
    plain::runWhileServing([&] {
        silent = plain::connectTo(port());
        delivering = plain::connectTo(port());
    });
    serveFor(200); // both accepted; from here on this thread dispatches nothing
    const timeval patience{10, 0};
    for (const int fd : {silent.get(), delivering.get()})
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    plain::writeBytes(delivering.get(), plain::message("A", "never shown"));
    char reply[16];
    ASSERT_EQ(::recv(delivering.get(), reply, sizeof reply, MSG_WAITALL), 16);
    // The worker now waits for this thread to take the message.

    QElapsedTimer exit;
    exit.start();
    server.reset();
    EXPECT_LT(exit.elapsed(), 5000);
    EXPECT_EQ(plain::readAll(silent.get()), ""); // the server closed them
    EXPECT_EQ(plain::readAll(delivering.get()), "");
    serveFor(20);
    EXPECT_TRUE(received.empty());
}

TEST(ServerListening, APortAlreadyTakenLeavesTheServerSilentAndNotListening)
{
    quint16 taken = 0;
    const FdHandle holder = plain::listenOnLoopback(taken);
    TNMMSGServ second(taken);
    EXPECT_EQ(second.listeningPort(), 0);
}

} // namespace
