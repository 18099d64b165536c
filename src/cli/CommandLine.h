#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace cli {

// The exit status of a program that cannot start as its command line asks:
// a bad option, or a port or file named there that cannot be had.
constexpr int usageErrorStatus = 2;

// "PROGRAM: MESSAGE" and a pointer to the help, for standard error.
QString usageErrorText(const QString &program, const QString &message);

// "PROGRAM VERSION", the project's version, for --version.
QString versionText(const QString &program);

// A whole number from lowest to highest written in decimal, or nothing.
std::optional<uint> numberInRange(const QString &text, uint lowest, uint highest);

// A TCP port; a listener may take 0, for a free port of the system's choice.
std::optional<quint16> tcpPort(const QString &text, uint lowest);

// Qt's own options, which QApplication takes off the command line itself:
// the programs accept them beside their own, hidden from their help, and
// leave them to Qt.
QList<QCommandLineOption> qtOptions();

// The command line as the programs' parsers take it, in the locale's encoding.
QStringList argumentList(int argc, char **argv);

// Prints a help, a version or a usage error where it belongs (standard
// output for status 0, standard error otherwise) and returns the status.
int exitAfterPrinting(const QString &text, int status);

// A write to a pipe whose reader has gone then fails with EPIPE, which the
// program handles, instead of killing it on the spot: a station must go on
// ordering its base, and a sender must send every order it was given.
void treatBrokenPipesAsErrors();

} // namespace cli
