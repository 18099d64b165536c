#include "TerminalOutput.h"

void printText(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void printLine(std::FILE *stream, const QString &line) { printText(stream, line + QLatin1Char('\n')); }

void printError(const QString &message) { printLine(stderr, QStringLiteral("basestation-msg: ") + message); }
