#pragma once

#include <cstddef>

// The programs' lines on standard error, each starting with the program's
// name ("basestation: ..."). A line is formatted on the stack and written
// with one write(2): the lines of the station, its workers and its forked
// stop guard never mix, and no stdio lock is taken, so the guard may log
// after the fork. A line longer than the buffer is cut, never split.
[[gnu::format(printf, 1, 2)]] void logLine(const char *format, ...);
// The name the lines start with; "basestation" unless a program says otherwise.
void setLogName(const char *program);
// The same, to another descriptor: for a log whose stream a caller chose.
[[gnu::format(printf, 2, 3)]] void logLineTo(int fd, const char *format, ...);
// Formats a whole line, prefix and newline included, into the buffer and
// gives its length: for a signal handler, which may only write it.
[[gnu::format(printf, 3, 4)]] std::size_t formatLogLine(char *buffer, std::size_t size, const char *format, ...);
