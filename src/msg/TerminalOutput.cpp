/*
 * Writes lines to a stdio stream in the local 8-bit encoding, flushing each, and reports a failure
 * as an errno value.
 */
#include "msg/TerminalOutput.h"

#include <cerrno>
#include <cstring>

int printText(std::FILE *stream, const QString &text)
{
    // Cleared first so that a failure which sets no errno is reported as EIO rather than as a
    // stale value.
    errno = 0;
    if (std::fputs(text.toLocal8Bit().constData(), stream) < 0 || std::fflush(stream) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

int printLine(std::FILE *stream, const QString &line) { return printText(stream, line + QLatin1Char('\n')); }

void printError(const QString &message) { printLine(stderr, QStringLiteral("basestation-msg: ") + message); }

void printOutputError(int error)
{
    printError(QStringLiteral("standard output: %1").arg(QString::fromLocal8Bit(std::strerror(error))));
}
