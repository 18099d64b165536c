#include "net/ListenAddress.h"
#include "net/ServedConnection.h"
#include "net/TNMMSGServ.h"
#include "tests/net/PlainSockets.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

int entriesIn(const char *folder)
{
    int count = 0;
    DIR *dir = ::opendir(folder);
    while (::readdir(dir))
        ++count;
    ::closedir(dir);
    return count - 2; // "." and ".."
}

// Each accepted connection holds one on the server's side.
int openDescriptorCount() { return entriesIn("/proc/self/fd") - 1; } // less the directory's own
// Each served connection has a worker of its own; the server names them.
int serverThreadCount()
{
    int count = 0;
    DIR *dir = ::opendir("/proc/self/task");
    while (const dirent *entry = ::readdir(dir)) {
        char name[32] = {};
        const QByteArray path = QByteArray("/proc/self/task/") + entry->d_name + "/comm";
        if (FILE *comm = std::fopen(path.constData(), "r")) {
            count += std::fgets(name, sizeof name, comm) && std::strcmp(name, "msg-server\n") == 0;
            std::fclose(comm);
        }
    }
    ::closedir(dir);
    return count;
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

class ServerFixture {
protected:
    ServerFixture()
    {
        server->OnMSG = [this](QObject *sender, const QString &from, const QString &msg) {
            EXPECT_EQ(qobject_cast<ServedConnection *>(sender)->peerAddress(), "127.0.0.1");
            received.push_back({from, msg});
        };
    }

    quint16 port() const { return server->listeningPort(); }

    // Turns the event loop until count messages have been handled.
    bool handled(size_t count)
    {
        return QTest::qWaitFor([&] { return received.size() >= count; });
    }

    std::unique_ptr<TNMMSGServ> server = std::make_unique<TNMMSGServ>(0);
    const int threadsWhenIdle = serverThreadCount();
    std::vector<Received> received;
};

class Server : public ServerFixture, public testing::Test {};

struct ServeCase {
    const char *what;
    QByteArray bytes;
    Write how;
    Then then;
    QByteArray reply;
    std::vector<Received> delivered;
};

void PrintTo(const ServeCase &c, std::ostream *out) { *out << c.what; }

const QByteArray longest(9999, 'n');

// clang-format off
const ServeCase serveCases[] = {
    {"the example", "0003ABC0006COM::5", Write::AtOnce, Then::Close, okReply, {{"ABC", "COM::5"}}},
    {"one byte per segment", "0003ABC0006COM::5", Write::ByteByByte, Then::Close, okReply, {{"ABC", "COM::5"}}},
    {"empty fields", "00000000", Write::AtOnce, Then::Close, okReply, {{"", ""}}},
    {"negative name count", "-0010003abc", Write::AtOnce, Then::Close, okReply, {{"", "abc"}}},
    {"negative text count", "0001a-999", Write::AtOnce, Then::Close, okReply, {{"a", ""}}},
    {"longest name", "9999" + longest + "0000", Write::AtOnce, Then::Close, okReply, {{QString::fromLatin1(longest), ""}}},
    {"Windows-1252 bytes", "0002\xE9\x80" "0001\x9C", Write::AtOnce, Then::Close, okReply, {{"é€", "œ"}}},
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
// clang-format on

class ServeOne : public ServerFixture, public testing::TestWithParam<ServeCase> {};

TEST_P(ServeOne, ReadsByExactCountsRepliesAndDelivers)
{
    const ServeCase &c = GetParam();
    QByteArray reply;
    plain::runWhileServing([&] { reply = exchange(port(), c.bytes, c.how, c.then); });
    EXPECT_EQ(reply, c.reply);
    // The server closes a connection only once its message was handled, or
    // when it will never be: only a reset may come before the handler.
    handled(c.delivered.size());
    EXPECT_EQ(received, c.delivered);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServeOne, testing::ValuesIn(serveCases));

TEST_F(Server, TwoClientsAtOnceAreBothServedAndHandledOneAfterTheOther)
{
    bool inHandler = false;
    server->OnMSG = [&](QObject *, const QString &from, const QString &msg) {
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
    // Which one connects first is the system's choice.
    std::sort(received.begin(), received.end(), [](const Received &a, const Received &b) { return a.from < b.from; });
    EXPECT_EQ(received, (std::vector<Received>{{"A", "one"}, {"B", "two"}}));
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

// Paced so that the connections never outrun the accepting. Under
// ThreadSanitizer starting a worker takes some 17 ms (the shadow of its stack
// is mapped and cleared), so fewer connections, paced slower, keep the run
// short there.
#if defined(__SANITIZE_THREAD__)
constexpr int idleConnections = 200;
constexpr useconds_t connectPacingUs = 25000;
#else
constexpr int idleConnections = 1000;
constexpr useconds_t connectPacingUs = 1000;
#endif

TEST_F(Server, AThousandIdleConnectionsCostNoCpuAndANewClientIsServedAtOnce)
{
    const int descriptorsBefore = openDescriptorCount();
    std::vector<FdHandle> idle;
    plain::runWhileServing([&] {
        for (int i = 0; i < idleConnections; ++i) {
            idle.push_back(plain::connectTo(port()));
            ::usleep(connectPacingUs);
        }
    });
    // Both ends of each connection are in this process once it is accepted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDescriptorCount() == descriptorsBefore + 2 * idleConnections; }));
    EXPECT_EQ(serverThreadCount(), idleConnections);
    EXPECT_LT(cpuWhileServing(500), 0.25);
    QByteArray reply;
    plain::runWhileServing([&] { reply = exchange(port(), plain::message("A", "after")); });
    EXPECT_EQ(reply, okReply);
    EXPECT_EQ(received, (std::vector<Received>{{"A", "after"}}));

    // Released, they cost nothing more than the workers kept waiting.
    idle.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return serverThreadCount() == threadsWhenIdle; })) << serverThreadCount();
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

// Each message is sent the moment the previous one has its reply, so that
// consecutive messages are read by different workers that race each other.
TEST_F(Server, MessagesSentOneAfterTheOtherAreHandledInTheOrderSent)
{
    constexpr int count = 300;
    std::vector<Received> sent;
    for (int i = 0; i < count; ++i)
        sent.push_back({"A", QString::number(i)});
    plain::runWhileServing([&] {
        for (const Received &message : sent) {
            FdHandle fd = plain::connectTo(port());
            plain::writeBytes(fd.get(), plain::message("A", message.msg.toLatin1()));
            char reply[16];
            ::recv(fd.get(), reply, sizeof reply, MSG_WAITALL);
        }
    });
    EXPECT_TRUE(handled(count));
    EXPECT_EQ(received, sent);
}

// The kernel drops the handshakes that find the listen queue full, and their
// clients try again only a second later: a burst of senders must all fit.
TEST_F(Server, ABurstOfTwentyConnectionsWaitsWholeInTheListenQueue)
{
    constexpr int senders = 20;
    std::vector<FdHandle> clients(senders);
    std::vector<std::thread> connecting;
    for (FdHandle &client : clients) {
        connecting.emplace_back([&] {
            client.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const timeval patience{0, 500000}; // well short of the retry
            ::setsockopt(client.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
            const sockaddr_in address = plain::loopback(port());
            if (::connect(client.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                client.reset();
        });
    }
    for (std::thread &thread : connecting)
        thread.join(); // this thread accepted nothing meanwhile
    for (const FdHandle &client : clients)
        ASSERT_TRUE(client.isOpen());

    plain::runWhileServing([&] {
        for (const FdHandle &client : clients) {
            plain::writeBytes(client.get(), plain::message("A", "burst"));
            ::shutdown(client.get(), SHUT_WR);
            EXPECT_EQ(plain::readAll(client.get()), okReply);
        }
    });
    EXPECT_EQ(received.size(), size_t(senders));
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

// A server made while the descriptor limit leaves only `spare` free: it
// serves few connections at once. The limit is restored at once, since the
// test's own clients live in this process too.
std::unique_ptr<TNMMSGServ> serverWithSpareDescriptors(int spare)
{
    rlimit original{};
    ::getrlimit(RLIMIT_NOFILE, &original);
    rlimit low = original;
    low.rlim_cur = rlim_t(openDescriptorCount() + spare);
    EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    auto server = std::make_unique<TNMMSGServ>(0);
    ::setrlimit(RLIMIT_NOFILE, &original);
    return server;
}

bool closedByServer(int fd)
{
    pollfd hangUp{fd, POLLRDHUP, 0};
    return ::poll(&hangUp, 1, 0) == 1;
}

int closedByServer(const std::vector<FdHandle> &clients)
{
    return int(
        std::count_if(clients.begin(), clients.end(), [](const FdHandle &fd) { return closedByServer(fd.get()); }));
}

// Peers that connect and stay silent must not keep a stop out: at the cap, a
// new connection takes the place of the one that has waited longest on its
// peer, one whose message was handled first.
TEST(CappedServer, ANewConnectionTakesThePlaceOfTheLongestIdleOne)
{
    auto server = serverWithSpareDescriptors(40);
    const int cap = server->servedCap();
    ASSERT_GT(cap, 3);
    ASSERT_LT(cap, 40);
    std::vector<Received> received;
    server->OnMSG = [&](QObject *, const QString &from, const QString &msg) { received.push_back({from, msg}); };
    const quint16 port = server->listeningPort();
    const int descriptorsBefore = openDescriptorCount();

    std::vector<FdHandle> silent;
    FdHandle handledStillOpen;
    plain::runWhileServing([&] {
        silent.push_back(plain::connectTo(port)); // the oldest
        handledStillOpen = plain::connectTo(port);
        plain::writeBytes(handledStillOpen.get(), plain::message("A", "handled"));
        char reply[16];
        ::recv(handledStillOpen.get(), reply, sizeof reply, MSG_WAITALL);
        while (int(silent.size()) < cap - 1)
            silent.push_back(plain::connectTo(port));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDescriptorCount() == descriptorsBefore + 2 * cap; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }));

    QByteArray replies[2];
    plain::runWhileServing([&] { replies[0] = exchange(port, plain::message("B", "stop")); });
    EXPECT_TRUE(closedByServer(handledStillOpen.get()));
    EXPECT_EQ(closedByServer(silent), 0);
    // Its own release left room: one more silent peer takes it.
    plain::runWhileServing([&] { silent.push_back(plain::connectTo(port)); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDescriptorCount() == descriptorsBefore + 2 * cap + 1; }));
    plain::runWhileServing([&] { replies[1] = exchange(port, plain::message("B", "stop again")); });
    EXPECT_TRUE(closedByServer(silent.front().get()));
    EXPECT_EQ(closedByServer(silent), 1);
    EXPECT_EQ(replies[0], okReply);
    EXPECT_EQ(replies[1], okReply);

    // A flood of silent peers: never more than the cap served at once.
    plain::runWhileServing([&] {
        for (int i = 0; i < 2 * cap; ++i)
            silent.push_back(plain::connectTo(port));
    });
    const int total = int(silent.size());
    const auto servedAtOnce = [&] { return openDescriptorCount() - descriptorsBefore - 1 - total; };
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedByServer(silent) == total - cap && servedAtOnce() == cap; }))
        << closedByServer(silent) << " closed, " << servedAtOnce() << " served";

    // Released, a new message is served at once.
    silent.clear();
    handledStillOpen.reset();
    QByteArray reply;
    plain::runWhileServing([&] { reply = exchange(port, plain::message("C", "after")); });
    EXPECT_EQ(reply, okReply);
    EXPECT_EQ(received, (std::vector<Received>{{"A", "handled"}, {"B", "stop"}, {"B", "stop again"}, {"C", "after"}}));
}

TEST_F(Server, ExitCancelsAWorkerWaitingOnTheHandOverAndOneWaitingOnASilentClient)
{
    const int descriptorsBefore = openDescriptorCount();
    FdHandle silent, delivering;
    plain::runWhileServing([&] {
        silent = plain::connectTo(port());
        delivering = plain::connectTo(port());
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return openDescriptorCount() == descriptorsBefore + 4; })); // both accepted
    // From here on this thread dispatches nothing.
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
    EXPECT_TRUE(received.empty());
    // The workers kept waiting end too. A joined thread can still be listed for
    // a moment: the kernel wakes its joiner before it takes the task away.
    EXPECT_TRUE(QTest::qWaitFor([] { return serverThreadCount() == 0; })) << serverThreadCount();
}

TEST(ServerListening, APortAlreadyTakenLeavesTheServerSilentAndNotListening)
{
    quint16 taken = 0;
    const FdHandle holder = plain::listenOnLoopback(taken);
    TNMMSGServ second(taken);
    EXPECT_EQ(second.listeningPort(), 0);
}

in_addr_t ipv4(const char *text)
{
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

// One command from `from` (the system's choice when null) to `to`; the reply.
QByteArray exchangeBetween(const char *from, const char *to, quint16 port)
{
    FdHandle fd = plain::connectTo(port, to, from);
    plain::writeBytes(fd.get(), plain::message("A", "COM::5"));
    ::shutdown(fd.get(), SHUT_WR);
    return plain::readAll(fd.get());
}

struct SenderSeen {
    QString text;
    in_addr_t number;
};

// Keeps what the handler is told of each message's sender.
void recordSenders(TNMMSGServ &server, std::vector<SenderSeen> &seen)
{
    server.OnMSG = [&seen](QObject *sender, const QString &, const QString &) {
        const auto *connection = qobject_cast<ServedConnection *>(sender);
        seen.push_back({connection->peerAddress(), connection->peerIpv4()});
    };
}

TEST(ServerListening, OnItsOneAddressItRefusesAConnectionToAnotherAndServesItsOwn)
{
    TNMMSGServ server(0, ipv4("127.0.0.2"));
    std::vector<SenderSeen> seen;
    recordSenders(server, seen);
    ASSERT_NE(server.listeningPort(), 0);

    const FdHandle elsewhere(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in otherAddress = plain::loopback(server.listeningPort(), "127.0.0.1");
    EXPECT_NE(::connect(elsewhere.get(), reinterpret_cast<const sockaddr *>(&otherAddress), sizeof otherAddress), 0);
    EXPECT_EQ(errno, ECONNREFUSED);

    QByteArray reply;
    plain::runWhileServing([&] { reply = exchangeBetween(nullptr, "127.0.0.2", server.listeningPort()); });
    EXPECT_EQ(reply, okReply);
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }));
}

TEST(ServerListening, TheSenderGivesTheAddressTheClientSentFrom)
{
    TNMMSGServ server(0);
    std::vector<SenderSeen> seen;
    recordSenders(server, seen);
    const char *sources[] = {"127.0.0.3", "127.1.2.3", "127.0.0.1"};
    for (const char *source : sources) {
        SCOPED_TRACE(source);
        seen.clear();
        plain::runWhileServing(
            [&] { EXPECT_EQ(exchangeBetween(source, "127.0.0.1", server.listeningPort()), okReply); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen.size() == 1; }));
        EXPECT_EQ(seen.front().text.toStdString(), source);
        EXPECT_EQ(seen.front().number, ipv4(source)); // network byte order, as an allow list takes it
    }
}

TEST(ServerListening, OnlyAnAddressOfThisMachineCanBeListenedOn)
{
    for (const char *local : {"127.0.0.1", "127.0.0.2", "0.0.0.0"})
        EXPECT_EQ(whyCannotListenOn(ipv4(local)), std::nullopt) << local;
    // 192.0.2.0/24 is kept for documentation: no machine has it.
    EXPECT_EQ(whyCannotListenOn(ipv4("192.0.2.1")), "it is not an address of this machine");
}

} // namespace
