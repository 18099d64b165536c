/*
 * Turns the station's arguments into either a set of options or a text to print with an exit
 * status, which the caller prints before exiting when no options come back. One Qt parser takes
 * the station's own options and the Qt ones from cli::qtOptions. Help, version and the layout
 * print are answered first, in that order, before any value is checked, so they work even beside a
 * bad port number. The ports and the link timeout are then checked against their ranges, and the
 * first bad one ends the parse with a usage error.
 */
#include "StationOptions.h"

#include "CommandLine.h"
#include "Layout.h"

#include <QCommandLineParser>

namespace {

// Builds the no-options result for a usage error. The text and the status come from the shared
// command-line helpers, with the program named basestation.
ParsedCommandLine failure(const QString &message)
{
    return {std::nullopt, cli::usageErrorText(QStringLiteral("basestation"), message), cli::usageErrorStatus};
}

// An hour: far beyond any use, and well inside a timer's range.
constexpr int maxLinkTimeoutMs = 3'600'000;

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    // Both TCP port options default to the same wire port, and their help shows that number in
    // brackets.
    const QString defaultPort = QString::number(wire::stationPort);
    QCommandLineParser parser;
    // As every Qt program: -style fusion as well as --style fusion.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Control station for a robot base on the parallel port."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    // Without --port the spec stays auto, the same default as StationOptions.
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Where orders go: auto (default), none, io:0x378, "
                                                 "ppdev:/dev/parportN, trace:PATH, or sim[:ARGS] (the "
                                                 "simulated base, basestation-sim ARGS)."),
                                  QStringLiteral("SPEC"), QStringLiteral("auto"));
    const QCommandLineOption listenPort(
        QStringLiteral("listen-port"),
        QStringLiteral("TCP port this station's message server listens on (%1).").arg(defaultPort), QStringLiteral("N"),
        defaultPort);
    const QCommandLineOption serverPort(
        QStringLiteral("server-port"),
        QStringLiteral("TCP port of the server station messages go to (%1).").arg(defaultPort), QStringLiteral("N"),
        defaultPort);
    const QCommandLineOption safeStop(QStringLiteral("safe-stop"),
                                      QStringLiteral("Stop the base when steering is left unattended: on switching "
                                                     "to another program while steering with the keyboard, on "
                                                     "closing the window while connected, and when the station ends "
                                                     "in any other way (a guard process stays for that). A client "
                                                     "also repeats its moving order every 200 ms."));
    // The option has no default value, so it is read only when given, and leaving it out keeps the
    // watchdog off.
    const QCommandLineOption linkTimeout(QStringLiteral("link-timeout"),
                                         QStringLiteral("As a server, stop the base when a moving order from a "
                                                        "client is followed by no message for MS milliseconds "
                                                        "(off by default)."),
                                         QStringLiteral("MS"));
    const QCommandLineOption printLayout(QStringLiteral("print-layout"),
                                         QStringLiteral("Print each control's name and centre in window "
                                                        "coordinates, one a line, and exit."));
    parser.addOptions({help, version, port, listenPort, serverPort, safeStop, linkTimeout, printLayout});
    // The Qt options are added too, so the parser accepts them instead of rejecting them as
    // unknown.
    parser.addOptions(cli::qtOptions());

    // An unknown option, or an option missing its value, fails here with Qt's own error text.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    // Qt's help text starts with its own usage line. section('\n', 1) drops that line, and a usage
    // line naming basestation takes its place.
    if (parser.isSet(help))
        return {std::nullopt, QStringLiteral("Usage: basestation [options]\n") + parser.helpText().section('\n', 1), 0};
    if (parser.isSet(version))
        return {std::nullopt, cli::versionText(QStringLiteral("basestation")), 0};
    if (parser.isSet(printLayout))
        return {std::nullopt, layoutCentres(), 0};
    // Only the first stray argument is named: for "basestation foo bar" the error quotes 'foo'.
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    StationOptions options;
    options.portSpec = parser.value(port);
    // Both ports are parsed before either is checked. When both are bad, only the listen port's
    // error is reported.
    const std::optional<quint16> listen = cli::tcpPort(parser.value(listenPort), 1);
    const std::optional<quint16> server = cli::tcpPort(parser.value(serverPort), 1);
    if (!listen)
        return failure(QStringLiteral("bad --listen-port '%1' (expected 1 to 65535)").arg(parser.value(listenPort)));
    if (!server)
        return failure(QStringLiteral("bad --server-port '%1' (expected 1 to 65535)").arg(parser.value(serverPort)));
    options.listenPort = *listen;
    options.serverPort = *server;
    options.safeStop = parser.isSet(safeStop);
    // The timeout runs from 1 ms to an hour. A value of 0, or 3600001, fails. Any accepted value
    // fits in an int for the timer.
    if (parser.isSet(linkTimeout)) {
        const std::optional<uint> ms = cli::numberInRange(parser.value(linkTimeout), 1, maxLinkTimeoutMs);
        if (!ms)
            return failure(QStringLiteral("bad --link-timeout '%1' (expected 1 to %2 milliseconds)")
                               .arg(parser.value(linkTimeout))
                               .arg(maxLinkTimeoutMs));
        options.linkTimeoutMs = int(*ms);
    }
    // On success the options are set, there is no output, and the status is 0.
    return {options, {}, 0};
}
