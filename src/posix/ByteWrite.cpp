/*
 * Writes one byte and reports errno on failure, or io_error when nothing was written.
 */
#include "posix/ByteWrite.h"

#include <cerrno>

#include <unistd.h>

std::error_code writeByte(int fd, std::uint8_t byte)
{
    ssize_t written;
    do {
        written = ::write(fd, &byte, 1);
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        return {errno, std::generic_category()};
    if (written != 1)
        return std::make_error_code(std::errc::io_error);
    return {};
}
