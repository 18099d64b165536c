/*
 * Move assignment closes the held descriptor before taking the other's; reset closes only
 * non-negative ones.
 */
#include "posix/FdHandle.h"

#include <unistd.h>

FdHandle &FdHandle::operator=(FdHandle &&other) noexcept
{
    reset(other.release());
    return *this;
}

int FdHandle::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FdHandle::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}
