#include "safety/StopGuard.h"

#include "base/CommandCodes.h"
#include "journal/Journal.h"
#include "net/CommandMessage.h"
#include "net/Windows1252.h"
#include "net/WireFormat.h"
#include "posix/FdHandle.h"
#include "posix/LogLine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <new>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int noCode = -1;
constexpr int noRelay = -1;
// Each step of the guard's relay, and the whole of it: the stop must not
// wait on a server that does not answer.
constexpr int stepTimeoutMs = 1000;
constexpr unsigned relayBudgetSeconds = 3;
constexpr std::size_t maxHostBytes = 255;
constexpr std::size_t maxMessageBytes = 2 * wire::countSize + wire::maxFieldBytes + 6;

} // namespace

// Shared between the station and its guard (one anonymous shared mapping);
// the guard reads it only once the station has ended.
struct StopGuard::Record {
    struct Relay {
        char host[maxHostBytes + 1];
        std::uint16_t port;
        std::uint32_t length;
        char message[maxMessageBytes];
    };

    std::atomic<bool> writing{false}; // an order is on its way to the port
    std::atomic<int> latched{noCode}; // the last order written
    std::atomic<int> relay{noRelay};  // which of relays holds the stop to relay
    Relay relays[2];
    // The watch on the station standing still: its limit (0: none), the
    // station's last heartbeat, and whether the guard stopped the base then.
    std::atomic<std::int64_t> stillLimitMs{0};
    std::atomic<std::int64_t> aliveMs{0};
    std::atomic<bool> stoppedWhileStill{false};
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free
                  && std::atomic<std::int64_t>::is_always_lock_free,
              "the record is shared between processes");

namespace {

StopGuard::Record *activeRecord = nullptr;
int activeLifeline = -1; // the station's end

void say(const char *line) { logLine("stop guard: %s", line); }

// The clock both processes read: the station's heartbeat against the guard's watch.
std::int64_t monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

bool moveLatched(const StopGuard::Record &record)
{
    return record.writing || isMovingCode(std::uint8_t(record.latched));
}

// The journal's descriptor the guard inherited; -1: none.
int journalFd = -1;

// The station may have opened the device again after a loss, while this
// process holds the one it was forked with, or none. A station that ended
// closes its descriptors one by one, the lifeline first, so the line's lock
// may stay taken for a moment after the guard learns of the end.
bool reopenAfterStation(PortBackend &port)
{
    constexpr int tries = 50;
    constexpr timespec pause{0, 10'000'000};
    for (int i = 0; i < tries; ++i) {
        if (port.reopen())
            return true;
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

void writeStop(PortBackend &port, StopGuard::Record &record, OrderSource source, const char *when)
{
    std::error_code refused = port.write(CodeStop);
    if (refused && port.lost() && reopenAfterStation(port))
        refused = port.write(CodeStop);
    if (journalFd >= 0)
        journal::appendOnce(
            journalFd, journal::PortOrder{CodeStop, {source, {}, {}, {}}, refused ? refused.message() : std::string()});
    if (refused) {
        logLine("stop guard: the port refused the stop: %s", refused.message().c_str());
        return;
    }
    record.latched = CodeStop;
    logLine("stop guard: %s with a moving order latched: stop written to the port", when);
}

// Until the station ends: its end of the lifeline closes. A byte on it
// says that the watch changed. While the watch is on, a station that stood
// still for its limit with a move latched gets one stop, until it beats
// again; while it is off, the guard sleeps.
void waitForStationEnd(int lifeline, PortBackend &port, StopGuard::Record &record)
{
    for (;;) {
        const std::int64_t limit = record.stillLimitMs;
        // Awake when the station's silence would reach its limit, not later.
        const std::int64_t silence = monotonicMs() - record.aliveMs;
        const int wait = limit > 0 ? int(std::clamp<std::int64_t>(limit - silence + 1, 1, limit)) : -1;
        pollfd end{lifeline, POLLIN, 0};
        const int ready = ::poll(&end, 1, wait);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0) {
            char change;
            const ssize_t got = ::read(lifeline, &change, 1);
            if (got == 0 || (got < 0 && errno != EINTR))
                return;
            // A device the station lost is let go here too: a USB serial
            // device held open keeps its name, and comes back under another.
            port.lost();
            continue;
        }
        const std::int64_t alive = record.aliveMs;
        if (limit <= 0 || alive == 0 || monotonicMs() - alive <= limit || record.stoppedWhileStill)
            continue;
        if (!moveLatched(record))
            continue;
        record.stoppedWhileStill = true;
        writeStop(port, record, OrderSource::StationHung, "the station stood still");
    }
}

// Ends the guard when its relay takes too long; only async-signal-safe
// calls, so its line is made before the alarm is set.
char timeoutLine[128];
std::size_t timeoutLineLength = 0;

void onRelayTimeout(int)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, timeoutLine, timeoutLineLength);
    ::_exit(1);
}

bool waitFor(int fd, short events)
{
    pollfd p{fd, events, 0};
    int ready;
    do
        ready = ::poll(&p, 1, stepTimeoutMs);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && !(p.revents & (POLLERR | POLLNVAL));
}

bool resolve(const char *host, in_addr &address)
{
    if (::inet_pton(AF_INET, host, &address) == 1)
        return address.s_addr != 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<sockaddr_in *>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return address.s_addr != 0;
}

// One message and its reply, each step bounded in time.
const char *relay(const StopGuard::Record::Relay &r)
{
    in_addr address{};
    if (!resolve(r.host, address))
        return "the server's host gives no address";
    const FdHandle socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.isOpen())
        return std::strerror(errno);
    const int fd = socket.get();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(r.port);
    to.sin_addr = address;
    const char *failure = nullptr;
    int error = 0;
    socklen_t size = sizeof error;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS)
        failure = std::strerror(errno);
    else if (!waitFor(fd, POLLOUT) || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
        failure = error ? std::strerror(error) : "no connection in time";
    for (std::uint32_t sent = 0; !failure && sent < r.length;) {
        const ssize_t n = ::send(fd, r.message + sent, r.length - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += std::uint32_t(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            failure = std::strerror(errno);
        else if (!waitFor(fd, POLLOUT))
            failure = "the server took nothing in time";
    }
    // Only the whole reply says the server has the stop: a server that ends
    // before replying may never have handed it over.
    char reply[wire::replySize];
    for (std::size_t got = 0; !failure && got < sizeof reply;) {
        if (!waitFor(fd, POLLIN)) {
            failure = "no reply in time";
            break;
        }
        const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
        if (n > 0)
            got += std::size_t(n);
        else if (n == 0)
            failure = "the server closed without its reply";
        else if (errno != EAGAIN && errno != EINTR)
            failure = std::strerror(errno);
    }
    if (!failure && std::memcmp(reply, wire::reply, sizeof reply) != 0)
        failure = "the server's reply is not its acknowledgement";
    return failure;
}

// The guard's relay stands in the journal as the station's own do.
void journalRelay(const StopGuard::Record::Relay &r, const char *failure, std::chrono::steady_clock::duration took)
{
    if (journalFd < 0)
        return;
    journal::appendOnce(journalFd,
                        journal::RelayOrder{CodeStop,
                                            {OrderSource::StopGuard, {}, {}, {}},
                                            std::string(r.host) + ':' + std::to_string(r.port),
                                            failure ? failure : std::string(),
                                            failure ? 0 : std::chrono::duration<double, std::milli>(took).count()});
}

[[noreturn]] void guard(int lifeline, PortBackend &port, StopGuard::Record &record)
{
    // The station's terminal may stop its whole process group: the guard
    // stays for the station's end, which it waits for below.
    // A station stopped from its terminal (Ctrl-Z) is one standing still: the guard stays awake for it.
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU})
        std::signal(s, SIG_IGN);
    ::prctl(PR_SET_NAME, "basestation-stop");
    waitForStationEnd(lifeline, port, record);
    if (moveLatched(record))
        writeStop(port, record, OrderSource::StopGuard, "the station ended");
    if (const int slot = record.relay; slot != noRelay) {
        timeoutLineLength = formatLogLine(timeoutLine, sizeof timeoutLine,
                                          "stop guard: stop not relayed: the server did not answer in time");
        std::signal(SIGALRM, onRelayTimeout);
        ::alarm(relayBudgetSeconds);
        const auto start = std::chrono::steady_clock::now();
        const char *failure = relay(record.relays[slot]);
        journalRelay(record.relays[slot], failure, std::chrono::steady_clock::now() - start);
        if (failure)
            logLine("stop guard: stop not relayed: %s", failure);
        else
            say("the station ended with a moving order relayed: stop relayed to the server");
    }
    ::_exit(0);
}

} // namespace

// Every order passes here on its way to the port, so the record always
// names the order latched, or one in flight; a refused order leaves the
// one before it latched.
class StopGuard::RecordingPort final : public PortBackend {
public:
    RecordingPort(PortBackend &port, Record &record) : port_(port), record_(record) {}
    std::error_code write(std::uint8_t byte) override
    {
        record_.writing = true;
        const std::error_code refused = port_.write(byte);
        if (!refused)
            record_.latched = byte;
        record_.writing = false;
        return refused;
    }
    std::string description() const override { return port_.description(); }

private:
    PortBackend &port_;
    Record &record_;
};

std::unique_ptr<StopGuard> StopGuard::start(PortBackend &port, int journal)
{
    void *shared = ::mmap(nullptr, sizeof(Record), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    int ends[2];
    if (shared == MAP_FAILED || ::pipe2(ends, O_CLOEXEC) != 0) {
        say(std::strerror(errno));
        if (shared != MAP_FAILED)
            ::munmap(shared, sizeof(Record));
        return nullptr;
    }
    FdHandle guardEnd(ends[0]);
    FdHandle stationEnd(ends[1]);
    auto *record = new (shared) Record;
    const pid_t pid = ::fork();
    if (pid == 0) {
        stationEnd.reset();
        journalFd = journal;
        guard(guardEnd.get(), port, *record);
    }
    guardEnd.reset();
    if (pid < 0) {
        say(std::strerror(errno));
        ::munmap(shared, sizeof(Record));
        return nullptr;
    }
    return std::unique_ptr<StopGuard>(new StopGuard(port, record, std::move(stationEnd)));
}

StopGuard::StopGuard(PortBackend &port, Record *record, FdHandle lifeline)
    : port_(std::make_unique<RecordingPort>(port, *record)), record_(record), lifeline_(std::move(lifeline))
{
    activeRecord = record_;
    activeLifeline = lifeline_.get();
}

// The station's orderly end: the guard sees its lifeline close now, as it
// would at any other end.
StopGuard::~StopGuard()
{
    activeRecord = nullptr;
    activeLifeline = -1;
    lifeline_.reset();
    ::munmap(record_, sizeof(Record));
}

PortBackend &StopGuard::port() { return *port_; }

void noteRelayedOrder(std::uint8_t code, const QString &host, quint16 serverPort, const QString &fromName)
{
    StopGuard::Record *record = activeRecord;
    if (!record)
        return;
    const QByteArray hostBytes = host.toUtf8();
    const QByteArray name = toWindows1252(fromName);
    if (!isMovingCode(code) || hostBytes.size() > int(maxHostBytes) || name.size() > wire::maxFieldBytes) {
        record->relay = noRelay;
        return;
    }
    const QByteArray message = wire::countedField(name) + wire::countedField(commandMessage(CodeStop).toLatin1());
    const int slot = record->relay == 0 ? 1 : 0;
    StopGuard::Record::Relay &r = record->relays[slot];
    std::memcpy(r.host, hostBytes.constData(), std::size_t(hostBytes.size()));
    r.host[hostBytes.size()] = '\0';
    r.port = serverPort;
    r.length = std::uint32_t(message.size());
    std::memcpy(r.message, message.constData(), std::size_t(message.size()));
    record->relay = slot;
}

namespace {

// A byte on the lifeline: the guard wakes and looks at what changed.
void wakeGuard()
{
    const char change = 0;
    [[maybe_unused]] const ssize_t written = ::write(activeLifeline, &change, 1);
}

} // namespace

void watchStationStandingStill(std::chrono::milliseconds limit)
{
    StopGuard::Record *record = activeRecord;
    if (!record)
        return;
    record->aliveMs = monotonicMs();
    record->stillLimitMs = limit.count();
    wakeGuard(); // to read the new limit
}

void notePortLost()
{
    if (activeRecord)
        wakeGuard(); // to look at its copy of the port
}

void noteStationAlive()
{
    if (StopGuard::Record *record = activeRecord)
        record->aliveMs = monotonicMs();
}

bool takeStopWrittenWhileStill()
{
    StopGuard::Record *record = activeRecord;
    return record && record->stoppedWhileStill.exchange(false);
}
