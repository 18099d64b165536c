// The stop guard as the real process it is: a child stands for the station,
// starts its guard, orders through it and ends in one of the ways a station
// can. The port is a pipe that the station and its guard both write to, so
// the test reads every byte the base was given, in order, once both are gone.
#include "safety/StopGuard.h"
#include "base/CommandCodes.h"
#include "net/SocketIo.h"
#include "net/WireFormat.h"
#include "posix/FdHandle.h"
#include "tests/net/PlainSockets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::chrono::milliseconds patience{10000};

// The base at the end of a pipe. What a port may do to the station is set
// after the guard has started, so the guard's copy of it takes every byte.
class PipePort final : public PortBackend {
public:
    explicit PipePort(int fd) : fd_(fd) {}
    std::error_code write(std::uint8_t byte) override
    {
        if (std::exchange(refuseNext, false))
            return std::make_error_code(std::errc::io_error);
        const bool taken = ::write(fd_, &byte, 1) == 1;
        if (byte == endsTheProcessOn) // as a write that never returns, the station killed meanwhile
            ::_exit(0);
        return taken ? std::error_code() : std::error_code(errno, std::generic_category());
    }
    std::string description() const override { return "pipe"; }

    bool refuseNext = false;
    int endsTheProcessOn = -1;

private:
    int fd_;
};

// What the station does before it ends; its end is the child's _exit, unless it ended itself.
using StationRun = std::function<void(PortBackend &guarded, PipePort &port, std::unique_ptr<StopGuard> &guard)>;

// Every byte the port took from a station that ran `run` and its guard, or
// the reason there is none.
Bytes portAfter(const StationRun &run, int journalFd = -1)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t station = ::fork();
    if (station == 0) {
        ::close(ends[0]);
        PipePort port(ends[1]);
        std::unique_ptr<StopGuard> guard = StopGuard::start(port, journalFd);
        if (!guard)
            ::_exit(3);
        run(guard->port(), port, guard);
        ::_exit(0);
    }
    ::close(ends[1]);
    Bytes taken;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{ends[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&readable, 1, int(left.count())) <= 0) {
            ADD_FAILURE() << "the station or its guard still holds the port after " << patience.count() << " ms";
            break;
        }
        std::uint8_t byte;
        if (::read(ends[0], &byte, 1) != 1)
            break; // both ends gone
        taken.push_back(byte);
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(station, &status, 0);
    // 3: the guard did not start; 4: the port did not do what the run set it to.
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "the station's exit status " << WEXITSTATUS(status);
    return taken;
}

struct Ending {
    const char *name;
    StationRun run;
    Bytes taken; // by the port, the guard's writes included
};

void PrintTo(const Ending &ending, std::ostream *out) { *out << ending.name; }

class StationEnd : public testing::TestWithParam<Ending> {};

TEST_P(StationEnd, LeavesTheBaseStoppedWithNoStopMoreThanNeeded)
{
    EXPECT_EQ(portAfter(GetParam().run), GetParam().taken);
}

const Ending endings[] = {
    {"StoppedThenEnded",
     [](PortBackend &guarded, PipePort &, std::unique_ptr<StopGuard> &) {
         guarded.write(CodeLeft);
         guarded.write(CodeStop);
     },
     {7, 9}},
    {"KilledWhileMoving",
     [](PortBackend &guarded, PipePort &, std::unique_ptr<StopGuard> &) {
         guarded.write(CodeLeft);
         ::raise(SIGKILL);
     },
     {7, 9}},
    {"EndedInOrderWhileMoving",
     [](PortBackend &guarded, PipePort &, std::unique_ptr<StopGuard> &guard) {
         guarded.write(CodeRight);
         guard.reset();
     },
     {8, 9}},
    // The port refused the stop: the base still has its move.
    {"EndedAfterItsStopWasRefused",
     [](PortBackend &guarded, PipePort &port, std::unique_ptr<StopGuard> &) {
         guarded.write(CodeLeft);
         port.refuseNext = true;
         if (!guarded.write(CodeStop))
             ::_exit(4);
     },
     {7, 9}},
    // The port refused the move: the base never had it.
    {"EndedAfterItsMoveWasRefused",
     [](PortBackend &guarded, PipePort &port, std::unique_ptr<StopGuard> &) {
         port.refuseNext = true;
         guarded.write(CodeLeft);
     },
     {}},
    // Silent with a move latched while alive (stopped, swapped out): the
    // guard stops the base then, and not again at the station's end.
    {"StoodStillThenEnded",
     [](PortBackend &guarded, PipePort &, std::unique_ptr<StopGuard> &guard) {
         guarded.write(CodeLeft);
         guard->watchStandingStill(std::chrono::milliseconds(50));
         const auto deadline = std::chrono::steady_clock::now() + patience;
         while (!guard->takeStopWrittenWhileStill())
             if (std::chrono::steady_clock::now() > deadline)
                 ::_exit(4);
             else
                 ::usleep(10'000);
     },
     {7, 9}},
    // Killed while the port still wrote the move: the base may have it.
    {"KilledDuringTheWriteOfAMove",
     [](PortBackend &guarded, PipePort &port, std::unique_ptr<StopGuard> &) {
         port.endsTheProcessOn = CodeLeft;
         guarded.write(CodeLeft);
     },
     {7, 9}},
};

INSTANTIATE_TEST_SUITE_P(Endings, StationEnd, testing::ValuesIn(endings),
                         [](const auto &info) { return std::string(info.param.name); });

// A server for the guard's relay: reads each message whole and answers it
// with `answer`; what it read, once the guard has gone.
class RelayServer {
public:
    explicit RelayServer(QByteArray answer) : listener_(plain::listenOnLoopback(port_))
    {
        thread_ = std::thread([this, answer] {
            for (;;) {
                const FdHandle fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
                if (!fd.isOpen())
                    return;
                QByteArray message;
                for (int field = 0; field < 2; ++field) {
                    const auto count = socketio::readExactly(fd.get(), wire::countSize);
                    message +=
                        count.value_or("") + socketio::readExactly(fd.get(), count ? count->toInt() : 0).value_or("");
                }
                received_.push_back(message);
                socketio::writeAll(fd.get(), answer);
            }
        });
    }
    ~RelayServer() { stop(); }
    quint16 port() const { return port_; }
    std::vector<QByteArray> received()
    {
        stop();
        return received_;
    }

private:
    void stop()
    {
        if (!thread_.joinable())
            return;
        ::shutdown(listener_.get(), SHUT_RDWR);
        thread_.join();
    }

    quint16 port_ = 0;
    FdHandle listener_;
    std::vector<QByteArray> received_;
    std::thread thread_;
};

// The guard's relay lines in the journal: "result" and "reason".
std::vector<QString> relayLines(const QString &path)
{
    QFile file(path);
    std::vector<QString> lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry["kind"] == QLatin1String("relay"))
            lines.push_back(entry["result"].toString() + ' ' + entry["reason"].toString());
    }
    return lines;
}

// What a client relayed last, and what its server answers the guard's stop with.
struct RelayCase {
    const char *name;
    std::uint8_t relayedLast;
    QByteArray answer;
    std::vector<QByteArray> serverGets;
    std::vector<QString> journal;
};

void PrintTo(const RelayCase &c, std::ostream *out) { *out << c.name; }

class GuardRelay : public testing::TestWithParam<RelayCase> {};

TEST_P(GuardRelay, AClientKilledHasItsServerToldToStopOnlyAfterAMove)
{
    const RelayCase &c = GetParam();
    RelayServer server(c.answer);
    QTemporaryDir dir;
    const QString journal = dir.filePath(QStringLiteral("journal"));
    const FdHandle journalFd(
        ::open(journal.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    const quint16 port = server.port();
    const std::uint8_t last = c.relayedLast;
    portAfter(
        [port, last](PortBackend &, PipePort &, std::unique_ptr<StopGuard> &guard) {
            // A move makes the server owed a stop; a stop it acknowledged settles it.
            guard->setOwedStops({{QStringLiteral("127.0.0.1"), port, QStringLiteral("Tarvel_")}});
            if (last == CodeStop)
                guard->setOwedStops({});
            ::raise(SIGKILL);
        },
        journalFd.get());
    EXPECT_EQ(server.received(), c.serverGets);
    EXPECT_EQ(relayLines(journal), c.journal);
}

const RelayCase relayCases[] = {
    {"AMoveRelayedLast", CodeLeft, wire::reply, {"0007Tarvel_0006COM::9"}, {"acknowledged "}},
    {"AStopRelayedLast", CodeStop, wire::reply, {}, {}},
    {"AnAnswerThatIsNoAcknowledgement",
     CodeLeft,
     "NO              ",
     {"0007Tarvel_0006COM::9"},
     {"failed the server's reply is not its acknowledgement"}},
};

INSTANTIATE_TEST_SUITE_P(Relays, GuardRelay, testing::ValuesIn(relayCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
