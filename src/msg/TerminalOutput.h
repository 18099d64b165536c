#pragma once

#include <QString>

#include <cstdio>

// The exit status of a run whose standard output failed (a reader that went
// away, a full disk): what it had to do was done, but not all of it was shown.
constexpr int outputLostStatus = 3;

// Terminals take the local 8-bit encoding; every line is flushed at once so
// that a pipe reader sees each message as it arrives. 0, or the errno of the
// failed write.
int printText(std::FILE *stream, const QString &text);
int printLine(std::FILE *stream, const QString &line);
// "basestation-msg: MESSAGE" on standard error.
void printError(const QString &message);
// "basestation-msg: standard output: REASON" on standard error.
void printOutputError(int error);
