/*
 * Builds each log line in one stack buffer, as the name prefix, then the formatted text, then a
 * newline. It is sent with a single write, retried only when interrupted.
 */
#include "posix/LogLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

const char *programName = "basestation";
constexpr std::size_t lineBytes = 2048;

std::size_t formatInto(char *buffer, std::size_t size, const char *format, std::va_list arguments)
{
    const int named = std::snprintf(buffer, size - 1, "%s: ", programName);
    // The prefix is capped at size - 2, which keeps room for the newline and a terminator.
    std::size_t length = std::min<std::size_t>(named > 0 ? std::size_t(named) : 0, size - 2);
    const int formatted = std::vsnprintf(buffer + length, size - length - 1, format, arguments);
    if (formatted > 0)
        length += std::min<std::size_t>(std::size_t(formatted), size - length - 2);
    buffer[length++] = '\n';
    return length;
}

void writeLine(int fd, const char *format, std::va_list arguments)
{
    const int savedErrno = errno; // a caller may still read the errno it logs
    char line[lineBytes];
    const std::size_t length = formatInto(line, sizeof line, format, arguments);
    while (::write(fd, line, length) < 0 && errno == EINTR) {
    }
    // Restoring errno means logging a failure never changes the errno the caller still reads.
    errno = savedErrno;
}

} // namespace

// Only the pointer is kept, so the name must stay alive as long as lines are logged.
void setLogName(const char *program) { programName = program; }

void logLine(const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    writeLine(STDERR_FILENO, format, arguments);
    va_end(arguments);
}

void logLineTo(int fd, const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    writeLine(fd, format, arguments);
    va_end(arguments);
}

std::size_t formatLogLine(char *buffer, std::size_t size, const char *format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const std::size_t length = formatInto(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}
