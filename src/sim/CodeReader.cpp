/*
 * Opens the source of codes and runs a thread that reads it, stamps each read with the monotonic
 * clock and hands every byte to the ReaderEvents callbacks on that thread. The constructor makes a
 * non-blocking wake pipe that is polled alongside the input; the destructor writes to it, then
 * joins the thread. At end of file a named FIFO is opened again for its next writer, while any
 * other input ends the thread. A poll or read error reports failed and ends the thread.
 */
#include "sim/CodeReader.h"

#include "base/CommandCodes.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {

std::string reasonOf(int error) { return std::strerror(error); }

FdHandle openForReading(const std::string &path)
{
    // Non-blocking for a FIFO: opening one blocks until a writer comes.
    FdHandle fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        throw InputError("cannot read " + path + ": " + reasonOf(errno));
    return fd;
}

} // namespace

CodeInput openCodeInput(const std::string &path)
{
    // Standard input is duplicated so the reader owns its descriptor; an empty fifoPath makes its
    // end of file final.
    if (path.empty())
        return {FdHandle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)), "entrée standard", {}};
    FdHandle fd = openForReading(path);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        throw InputError("cannot read " + path + ": " + reasonOf(errno));
    // The checks use fstat on the opened descriptor, so they apply to what was actually opened.
    if (S_ISDIR(status.st_mode))
        throw InputError("cannot read " + path + ": it is a directory");
    return {std::move(fd), path, S_ISFIFO(status.st_mode) ? path : std::string()};
}

CodeReader::CodeReader(CodeInput input, ReaderEvents events) : input_(std::move(input)), events_(std::move(events))
{
    if (!input_.fd.isOpen())
        throw InputError("cannot read " + input_.name + ": " + reasonOf(EBADF));
    int ends[2];
    // Made before the thread starts, since run polls its read end from the first pass.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        throw InputError("cannot start the reader: " + reasonOf(errno));
    wakeRead_.reset(ends[0]);
    wakeWrite_.reset(ends[1]);
    // Started last, once every member run uses is set.
    thread_ = std::thread([this] { run(); });
}

CodeReader::~CodeReader()
{
    const char stop = 0;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_.get(), &stop, 1);
    thread_.join();
}

void CodeReader::run()
{
    for (;;) {
        pollfd ready[] = {{input_.fd.get(), POLLIN, 0}, {wakeRead_.get(), POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            events_.failed(reasonOf(errno));
            return;
        }
        // The wake pipe is checked before reading, so a stop request wins over pending input.
        if (ready[1].revents)
            return;
        std::uint8_t bytes[256];
        const ssize_t got = ::read(input_.fd.get(), bytes, sizeof bytes);
        // One stamp per read: every byte of one read shares the same time.
        const SimClock::Clock::time_point at = SimClock::Clock::now();
        if (got < 0) {
            // EAGAIN on the non-blocking descriptor means nothing to read yet, so poll again.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            events_.failed(reasonOf(errno));
            return;
        }
        if (got == 0) {
            // ended is reported at every end of file, even when a FIFO is then opened again.
            events_.ended();
            if (!reopen())
                return;
            continue;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (isCommandCode(bytes[i]))
                events_.code(bytes[i], at);
            else
                events_.badByte(bytes[i]);
        }
    }
}

// A FIFO whose writer has gone reads end of file for ever; opened anew, it
// waits for the next station.
bool CodeReader::reopen()
{
    // A file or standard input ends for good.
    if (input_.fifoPath.empty())
        return false;
    try {
        input_.fd = openForReading(input_.fifoPath);
    } catch (const InputError &error) {
        // A failed reopen is reported, and the thread ends.
        events_.failed(error.what());
        return false;
    }
    return true;
}

} // namespace sim
