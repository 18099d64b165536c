/*
 * reset closes any held descriptor before taking another; release gives it up unclosed, leaving
 * -1.
 */
#include "FdHandle.h"

#include <unistd.h>

FdHandle &FdHandle::operator=(FdHandle &&other) noexcept
{
    reset(other.release());
    return *this;
}

int FdHandle::release()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FdHandle::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}
