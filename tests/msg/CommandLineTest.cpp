/*
 * Runs the basestation-msg program with bad command lines and with --help and --version, and
 * checks exit codes and output. Each bad command line must end normally with status 2, with a
 * message on stderr that starts with the program name and ends with the help hint, and with
 * nothing on stdout. --help and --version succeed, and the version text is built from
 * projectVersion.
 */
#include "ProjectVersion.h"
#include "tests/msg/MsgProcess.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, BadCommandLinesEndWithStatusTwoAndAHint)
{
    // Among the cases, send refuses --port 0 and 65536, even though listen is started with --port
    // 0 elsewhere. A --timeout of 0, a negative value, nan or 86401 is refused. listen takes no
    // positional argument and none of --host, --name or --timeout.
    const QStringList cases[] = {
        {},
        {"frobnicate"},
        {"--bogus", "send", "x"},
        {"send"},
        {"send", "--port", "0", "x"},
        {"send", "--port", "65536", "x"},
        {"send", "--port", "abc", "x"},
        {"send", "--port"},
        {"listen", "extra"},
        {"listen", "--host", "127.0.0.1"},
        {"listen", "--name", "x"},
        {"listen", "--port", "-1"},
        {"send", "--timeout", "0", "x"},
        {"send", "--timeout", "-1", "x"},
        {"send", "--timeout", "abc", "x"},
        {"send", "--timeout", "nan", "x"},
        {"send", "--timeout", "86401", "x"},
        {"listen", "--timeout", "1"},
    };
    for (const QStringList &arguments : cases) {
        const MsgRun run = runMsg(arguments);
        SCOPED_TRACE(arguments.join(' ').toStdString());
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("basestation-msg: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("Try 'basestation-msg --help'.\n")) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
}

TEST(CommandLine, HelpShowsBothCommandsAndVersionComesFromTheProject)
{
    const MsgRun help = runMsg({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(
        help.out.startsWith("Usage: basestation-msg send [--host H] [--port P] [--name N] [--timeout S] [--] TEXT...\n"
                            "       basestation-msg listen [--port P]\n"))
        << help.out.toStdString();
    for (const char *option : {"--host", "--port", "--name", "--timeout", "--version", "Exit status: 0"})
        EXPECT_TRUE(help.out.contains(option)) << option;

    const MsgRun version = runMsg({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("basestation-msg %1\n").arg(QLatin1String(projectVersion)));
}

} // namespace
