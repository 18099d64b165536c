#include "sim/SimPort.h"

#include "posix/ByteWrite.h"
#include "posix/LogLine.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *programName = "basestation-sim";
// The simulator says it runs with one byte on this descriptor, which the
// variable names; a simulator that refuses its arguments ends instead.
constexpr const char *readyVariable = "BASESTATION_SIM_READY_FD";
constexpr int readyFd = 3;
// A start takes well under a second; this is for a simulator that hangs.
constexpr int startPatienceMs = 30000;

bool runnable(const std::string &file) { return !file.empty() && ::access(file.c_str(), X_OK) == 0; }

std::string ownFolder()
{
    char exe[4096];
    const ssize_t length = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0)
        return {};
    const std::string path(exe, std::size_t(length));
    return path.substr(0, path.rfind('/'));
}

// The simulator's window stands where the station's does not, unless the
// arguments place it themselves.
constexpr const char *besideStation = "--beside-station";
constexpr const char *placingOptions[] = {"-qwindowgeometry", "--qwindowgeometry", "-geometry", "--geometry",
                                          besideStation};

bool placesTheWindow(const std::vector<std::string> &words)
{
    return std::any_of(words.begin(), words.end(), [](const std::string &word) {
        return std::find(std::begin(placingOptions), std::end(placingOptions), word) != std::end(placingOptions);
    });
}

std::vector<std::string> wordsOf(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

struct Pipe {
    FdHandle read;
    FdHandle write;
};

Pipe makePipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw PortOpenError(std::string("cannot make the simulator's pipes: ") + std::strerror(errno));
    return {FdHandle(ends[0]), FdHandle(ends[1])};
}

// The station's environment, with the simulator's descriptor to say it runs.
std::vector<std::string> simulatorEnvironment()
{
    const std::string named = std::string(readyVariable) + '=';
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, named.c_str(), named.size()) != 0)
            environment.emplace_back(*entry);
    environment.push_back(named + std::to_string(readyFd));
    return environment;
}

std::vector<char *> pointersTo(std::vector<std::string> &words)
{
    std::vector<char *> pointers;
    for (std::string &word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

// How the start went: the simulator's pid once it said it runs, or why
// there is none.
struct Started {
    enum class How { Runs, Failed, Ended, Silent };
    How how;
    pid_t pid;
    int detail; // Failed: the fork's or exec's errno; Ended: the wait status
};

std::string whyNotStarted(const Started &started)
{
    switch (started.how) {
    case Started::How::Runs:
        break;
    case Started::How::Failed:
        return std::strerror(started.detail);
    case Started::How::Ended:
        if (WIFSIGNALED(started.detail))
            return "it was killed at its start by signal " + std::to_string(WTERMSIG(started.detail));
        return "it ended at its start with status " + std::to_string(WEXITSTATUS(started.detail));
    case Started::How::Silent:
        return "it did not say it runs within " + std::to_string(startPatienceMs / 1000) + " s";
    }
    return {};
}

// Only async-signal-safe calls from here on: the child of a fork.
template <class T>
void send(int fd, T value)
{
    [[maybe_unused]] const ssize_t written = ::write(fd, &value, sizeof value);
}

template <class T>
bool receive(int fd, T &value)
{
    ssize_t got;
    while ((got = ::read(fd, &value, sizeof value)) < 0 && errno == EINTR) {
    }
    return got == sizeof value;
}

// The simulator's process: a session of its own, so that a Ctrl-C or a
// hang-up meant for the station leaves the base running; the orders on its
// standard input, the descriptor to say it runs at readyFd; no other
// descriptor of the station kept.
[[noreturn]] void execSimulator(int orders, int execReport, int ready, char *const argv[], char *const envp[])
{
    ::setsid();
    // Out of the way of the numbers they are moved to.
    const int report = ::fcntl(execReport, F_DUPFD_CLOEXEC, readyFd + 2);
    const int readyHigh = ::fcntl(ready, F_DUPFD, readyFd + 2);
    if (report < 0 || readyHigh < 0)
        ::_exit(127);
    if (orders == STDIN_FILENO)
        ::fcntl(orders, F_SETFD, 0);
    else
        ::dup2(orders, STDIN_FILENO);
    if (::dup2(readyHigh, readyFd) < 0 || ::dup3(report, readyFd + 1, O_CLOEXEC) < 0)
        ::_exit(127);
    ::close_range(readyFd + 2, ~0U, 0);
    // The station ignores SIGPIPE; the simulator chooses for itself.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(argv[0], argv, envp);
    send(readyFd + 1, errno);
    ::_exit(127);
}

int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Until the simulator says it runs, or ends first (it refused its
// arguments, or found no display).
Started awaitStart(pid_t simulator, int execReport, int ready)
{
    int error = 0;
    if (receive(execReport, error)) {
        reap(simulator);
        return {Started::How::Failed, -1, error};
    }
    pollfd said{ready, POLLIN, 0};
    int answered;
    while ((answered = ::poll(&said, 1, startPatienceMs)) < 0 && errno == EINTR) {
    }
    char byte;
    if (answered == 1 && ::read(ready, &byte, 1) == 1)
        return {Started::How::Runs, simulator, 0};
    if (answered == 0) {
        ::kill(simulator, SIGKILL);
        reap(simulator);
        return {Started::How::Silent, -1, 0};
    }
    return {Started::How::Ended, -1, reap(simulator)};
}

} // namespace

void tellStarterSimulatorRuns()
{
    const char *named = std::getenv(readyVariable);
    if (!named || std::string(named) != std::to_string(readyFd))
        return;
    ::unsetenv(readyVariable);
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(readyFd, &byte, 1);
    ::close(readyFd);
}

std::string findSimulator(const char *named, const std::string &ownFolder, const char *path)
{
    if (named && *named) {
        if (!runnable(named))
            throw PortOpenError(std::string("BASESTATION_SIM names ") + named
                                + ", which cannot be run: " + std::strerror(errno));
        return named;
    }
    if (const std::string beside = ownFolder + "/" + programName; !ownFolder.empty() && runnable(beside))
        return beside;
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (const std::string candidate = (folder.empty() ? "." : folder) + "/" + programName; runnable(candidate))
            return candidate;
    return {};
}

SimPort::SimPort(const std::string &arguments)
{
    const std::string program = findSimulator(std::getenv("BASESTATION_SIM"), ownFolder(), std::getenv("PATH"));
    if (program.empty())
        throw PortOpenError(std::string("cannot find ") + programName
                            + " (set BASESTATION_SIM, or put it beside basestation or on PATH)");
    std::vector<std::string> words = wordsOf(arguments);
    if (!placesTheWindow(words))
        words.insert(words.begin(), besideStation);
    words.insert(words.begin(), program);
    const std::vector<char *> argv = pointersTo(words);
    std::vector<std::string> environment = simulatorEnvironment();
    const std::vector<char *> envp = pointersTo(environment);

    Pipe orders = makePipe();
    Pipe status = makePipe();
    Pipe exec = makePipe();
    Pipe ready = makePipe();

    // Forked twice, so that the simulator is nobody's child here: the
    // station never has to wait for it, and it leaves no zombie. The middle
    // process waits for the simulator to run, or to end at once, and tells
    // the station how it went: a simulator that cannot start is a port that
    // cannot be opened, its own line on standard error.
    const pid_t middle = ::fork();
    if (middle < 0)
        throw PortOpenError(std::string("cannot start ") + program + ": " + std::strerror(errno));
    if (middle == 0) {
        const pid_t simulator = ::fork();
        if (simulator == 0)
            execSimulator(orders.read.get(), exec.write.get(), ready.write.get(), argv.data(), envp.data());
        const int forkError = errno;
        ::close(exec.write.get());
        ::close(ready.write.get());
        send(status.write.get(), simulator < 0 ? Started{Started::How::Failed, -1, forkError}
                                               : awaitStart(simulator, exec.read.get(), ready.read.get()));
        ::_exit(0);
    }
    orders.read.reset();
    status.write.reset();
    exec.write.reset();
    ready.write.reset();
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    Started started{Started::How::Failed, -1, ECHILD};
    receive(status.read.get(), started);
    if (started.how != Started::How::Runs)
        throw PortOpenError("cannot start " + program + ": " + whyNotStarted(started));
    pid_ = started.pid;
    orders_ = std::move(orders.write);
    ::fcntl(orders_.get(), F_SETFL, O_NONBLOCK);
    logLine("the simulated base runs as process %d, in a session of its own: it outlives the station (kill %d "
            "ends it)",
            int(pid_), int(pid_));
}

std::error_code SimPort::write(std::uint8_t byte) { return writeByte(orders_.get(), byte); }
