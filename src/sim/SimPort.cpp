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
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr const char *programName = "basestation-sim";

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

// How the start went: the simulator's pid, or why there is none.
struct Started {
    pid_t pid;
    int error;
};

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
// standard input; no other descriptor of the station kept.
[[noreturn]] void execSimulator(int orders, int status, char *const argv[])
{
    ::setsid();
    if (orders == STDIN_FILENO)
        ::fcntl(orders, F_SETFD, 0);
    else
        ::dup2(orders, STDIN_FILENO);
    const int report = ::fcntl(status, F_DUPFD_CLOEXEC, 3);
    if (report < 0)
        ::_exit(127);
    if (report > 3)
        ::close_range(3, unsigned(report) - 1, 0);
    ::close_range(unsigned(report) + 1, ~0U, 0);
    // The station ignores SIGPIPE; the simulator chooses for itself.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv);
    send(report, errno);
    ::_exit(127);
}

} // namespace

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
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Pipe orders = makePipe();
    Pipe status = makePipe();
    Pipe exec = makePipe();

    // Forked twice, so that the simulator is nobody's child here: the
    // station never has to wait for it, and it leaves no zombie. The middle
    // process waits for the exec and tells the station how it went.
    const pid_t middle = ::fork();
    if (middle < 0)
        throw PortOpenError(std::string("cannot start ") + program + ": " + std::strerror(errno));
    if (middle == 0) {
        Started started{::fork(), 0};
        if (started.pid == 0)
            execSimulator(orders.read.get(), exec.write.get(), argv.data());
        if (started.pid < 0)
            started.error = errno;
        ::close(exec.write.get());
        if (started.pid > 0)
            receive(exec.read.get(), started.error);
        send(status.write.get(), started);
        ::_exit(0);
    }
    orders.read.reset();
    status.write.reset();
    exec.write.reset();
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    Started started{-1, ECHILD};
    receive(status.read.get(), started);
    if (started.error != 0)
        throw PortOpenError("cannot start " + program + ": " + std::strerror(started.error));
    pid_ = started.pid;
    orders_ = std::move(orders.write);
    ::fcntl(orders_.get(), F_SETFL, O_NONBLOCK);
    logLine("the simulated base runs as process %d, in a session of its own: it outlives the station (kill %d "
            "ends it)",
            int(pid_), int(pid_));
}

std::error_code SimPort::write(std::uint8_t byte) { return writeByte(orders_.get(), byte); }
