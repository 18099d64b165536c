/*
 * Opens a pseudo-terminal pair and keeps only its non-blocking master and the slave's name. Reads
 * poll the master until enough bytes arrive or the deadline passes, and unplug closes the master
 * once.
 */
#include "tests/support/PtyPair.h"

#include <algorithm>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    int slave = -1;
    char name[128];
    if (::openpty(&master_, &slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    ::close(slave); // the pair lives while its master is open
    slavePath_ = name;
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
}

termios PtyPair::settings() const
{
    termios line{};
    ::tcgetattr(master_, &line);
    return line;
}

std::string PtyPair::read(std::size_t count, std::chrono::milliseconds deadline)
{
    std::string bytes;
    const auto end = std::chrono::steady_clock::now() + deadline;
    do { // looks once at least, for a deadline of zero
        pollfd board{master_, POLLIN, 0};
        // Waits at most 10 ms per poll while a deadline remains, so the clock is checked again
        // often; a zero deadline polls without waiting.
        if (::poll(&board, 1, deadline.count() > 0 ? 10 : 0) != 1 || !(board.revents & POLLIN))
            continue;
        char chunk[64];
        // Reads no more than the bytes still missing, so anything beyond count stays for the next
        // read.
        const ssize_t got = ::read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (got > 0)
            bytes.append(chunk, std::size_t(got));
    } while (bytes.size() < count && std::chrono::steady_clock::now() < end);
    return bytes;
}

void PtyPair::unplug()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}
