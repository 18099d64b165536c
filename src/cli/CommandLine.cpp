/*
 * Helpers shared by the programs' command lines: Qt's own options hidden from help so the
 * programs' parsers accept them, texts for usage errors and the version, range checks for numbers,
 * and printing with an exit status.
 */
#include "cli/CommandLine.h"
#include "ProjectVersion.h"

#include <csignal>
#include <cstdio>

namespace cli {

namespace {

// The name is given without dashes; takesValue decides whether the parser takes the next argument
// as the option's value.
struct QtOption {
    const char *name;
    bool takesValue;
};

// The X11 ones count only on the xcb platform.
// clang-format off
constexpr QtOption qtOptionTable[] = {
    {"platform",        true}, {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin",          true}, {"session",            true}, {"qmljsdebugger", true},
    {"qwindowgeometry", true}, {"qwindowtitle",       true}, {"qwindowicon",   true},
    {"style",           true}, {"stylesheet",         true},
    {"reverse",        false}, {"widgetcount",       false}, {"testability",  false},
    // X11
    {"display",         true}, {"geometry",           true}, {"title",         true},
    {"icon",            true}, {"name",               true}, {"visual",        true},
    {"nograb",         false}, {"dograb",            false},
};
// clang-format on

} // namespace

QList<QCommandLineOption> qtOptions()
{
    QList<QCommandLineOption> options;
    for (const QtOption &qt : qtOptionTable) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.takesValue)
            option.setValueName(QStringLiteral("VALUE"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options << option;
    }
    return options;
}

QString usageErrorText(const QString &program, const QString &message)
{
    // Both %1 take the program name, e.g. "prog: MESSAGE" followed by "Try 'prog --help'.".
    return QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, message);
}

QString versionText(const QString &program)
{
    return QStringLiteral("%1 %2\n").arg(program, QLatin1String(projectVersion));
}

std::optional<uint> numberInRange(const QString &text, uint lowest, uint highest)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    // Both bounds are inclusive; unreadable text and values outside them give nothing.
    if (!ok || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

std::optional<quint16> tcpPort(const QString &text, uint lowest)
{
    const std::optional<uint> port = numberInRange(text, lowest, 65535);
    if (!port)
        return std::nullopt;
    // The value is at most 65535 here, so it fits quint16 unchanged.
    return static_cast<quint16>(*port);
}

int exitAfterPrinting(const QString &text, int status)
{
    std::FILE *stream = status == 0 ? stdout : stderr;
    std::fputs(text.toLocal8Bit().constData(), stream);
    // Flushed so the text is out before the caller acts on the status.
    std::fflush(stream);
    return status;
}

void treatBrokenPipesAsErrors() { std::signal(SIGPIPE, SIG_IGN); }

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace cli
