#pragma once

#include <QString>

#include <cstdio>

// Terminals take the local 8-bit encoding; every line is flushed at once so
// that a pipe reader sees each message as it arrives.
void printText(std::FILE *stream, const QString &text);
void printLine(std::FILE *stream, const QString &line);
// "basestation-msg: MESSAGE" on standard error.
void printError(const QString &message);
