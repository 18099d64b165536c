/*
 * Turns the station's arguments into StationOptions, or into text to print and an exit status,
 * using Qt's QCommandLineParser. The options are declared first. Then help, version,
 * --print-layout and --list-ports are checked in that order, and the first one set ends the parse
 * with status 0. Otherwise each value is checked in turn, and the first bad one returns a usage
 * error built by failure. Unset values keep the defaults of StationOptions, except the send
 * timeout, whose default --safe-stop raises before the timeout loop may replace it.
 */
#include "app/StationOptions.h"

#include "Unit1/Layout.h"
#include "base/DeviceAccess.h"
#include "cli/CommandLine.h"
#include "net/Ipv4Address.h"

#include <QCommandLineParser>

namespace {

// Every usage error is built here: no options, the text cli::usageErrorText makes with the
// program's name, and cli::usageErrorStatus as the exit code.
ParsedCommandLine failure(const QString &message)
{
    return {std::nullopt, cli::usageErrorText(QStringLiteral("basestation"), message), cli::usageErrorStatus};
}

// An hour: far beyond any use, and well inside a timer's range.
constexpr int maxTimeoutMs = 3'600'000;

// A time in milliseconds, 1 to an hour; empty, with the failure, when it is not one.
std::optional<int> milliseconds(const QCommandLineParser &parser, const QCommandLineOption &option,
                                ParsedCommandLine &failed)
{
    // Values outside 1 to maxTimeoutMs yield nothing, so "0" or "3600001" fail and "250" gives
    // 250.
    const std::optional<uint> ms = cli::numberInRange(parser.value(option), 1, maxTimeoutMs);
    // The message names the option by its first name, as in "bad --link-timeout '0' (expected 1 to
    // 3600000 milliseconds)", and is left in FAILED for the caller to return.
    if (!ms)
        failed = failure(QStringLiteral("bad --%1 '%2' (expected 1 to %3 milliseconds)")
                             .arg(option.names().constFirst(), parser.value(option))
                             .arg(maxTimeoutMs));
    // The narrowing to int cannot lose anything, since the range ends at 3,600,000.
    return ms ? std::optional<int>(int(*ms)) : std::nullopt;
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    // Shown in both ports' help texts and used when those options are not given.
    const QString defaultPort = QString::number(wire::stationPort);
    QCommandLineParser parser;
    // As every Qt program: -style fusion as well as --style fusion.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Control station for a robot base on the parallel port."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Where orders go: auto (default), none, io:0x378, "
                                                 "ppdev:/dev/parportN, serial:PATH[,BAUD][,OPTION...] (a base on a "
                                                 "serial line, 9600 baud by default; options rtscts, noreset, "
                                                 "repeat=MS), trace:PATH, or sim[:ARGS] (the simulated base, "
                                                 "basestation-sim ARGS)."),
                                  QStringLiteral("SPEC"), QStringLiteral("auto"));
    const QCommandLineOption listenPort(
        QStringLiteral("listen-port"),
        QStringLiteral("TCP port this station's message server listens on (%1).").arg(defaultPort), QStringLiteral("N"),
        defaultPort);
    const QCommandLineOption listenAddress(
        QStringLiteral("listen-address"),
        QStringLiteral("The one IPv4 address of this machine the message server listens on, such as 127.0.0.1 "
                       "or the address on the robot's network (every address by default)."),
        QStringLiteral("ADDRESS"));
    const QCommandLineOption allow(
        QStringLiteral("allow"),
        QStringLiteral("As a server, act only on orders from these IPv4 addresses or networks, separated by commas "
                       "(192.168.1.20,10.0.0.0/8); the option may be given again. A network's host bits must be 0. "
                       "Orders from every peer by default."),
        QStringLiteral("ADDRESS[/BITS][,...]"));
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
    const QCommandLineOption linkTimeout(QStringLiteral("link-timeout"),
                                         QStringLiteral("As a server, stop the base when a moving order from a "
                                                        "client is followed by no message for MS milliseconds "
                                                        "(off by default)."),
                                         QStringLiteral("MS"));
    const QCommandLineOption printLayout(QStringLiteral("print-layout"),
                                         QStringLiteral("Print each control's name and centre in window "
                                                        "coordinates, one a line, and exit."));
    const QCommandLineOption sendTimeout(QStringLiteral("send-timeout"),
                                         QStringLiteral("Give up a message (name lookup, connection, writing, "
                                                        "reply) after MS milliseconds (%1 with --safe-stop, "
                                                        "otherwise no limit).")
                                             .arg(safeStopSendTimeoutMs),
                                         QStringLiteral("MS"));
    const QCommandLineOption journal(QStringLiteral("journal"),
                                     QStringLiteral("Append a line to FILE (JSON Lines) for every order given to "
                                                    "the port, relayed to a server, and every chat line."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption listPorts(QStringLiteral("list-ports"),
                                       QStringLiteral("Print the parallel ports and serial lines present, as --port "
                                                      "specs, one a line, and exit."));
    parser.addOptions({help, version, port, listenPort, listenAddress, allow, serverPort, safeStop, linkTimeout,
                       sendTimeout, journal, printLayout, listPorts});
    // The toolkit's own options are declared too, so that the parser does not reject arguments Qt
    // itself takes, such as --style.
    parser.addOptions(cli::qtOptions());

    // An unknown option or a missing value ends here with Qt's own error text.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    // section('\n', 1) drops the first line of Qt's help text, its usage line, and puts a fixed
    // one naming basestation in its place.
    if (parser.isSet(help))
        return {std::nullopt, QStringLiteral("Usage: basestation [options]\n") + parser.helpText().section('\n', 1), 0};
    if (parser.isSet(version))
        return {std::nullopt, cli::versionText(QStringLiteral("basestation")), 0};
    if (parser.isSet(printLayout))
        return {std::nullopt, layoutCentres(), 0};
    if (parser.isSet(listPorts))
        return {std::nullopt, QString::fromStdString(portListText()), 0};
    // This is checked only after the informational options, so "basestation --version extra" still
    // prints the version.
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    StationOptions options;
    options.portSpec = parser.value(port);
    // A minimum of 1 rejects port 0, matching the "1 to 65535" of the messages below.
    const std::optional<quint16> listen = cli::tcpPort(parser.value(listenPort), 1);
    const std::optional<quint16> server = cli::tcpPort(parser.value(serverPort), 1);
    if (!listen)
        return failure(QStringLiteral("bad --listen-port '%1' (expected 1 to 65535)").arg(parser.value(listenPort)));
    if (!server)
        return failure(QStringLiteral("bad --server-port '%1' (expected 1 to 65535)").arg(parser.value(serverPort)));
    options.listenPort = *listen;
    options.serverPort = *server;
    // Without the option, the default INADDR_ANY stands, and the server listens on every address.
    if (parser.isSet(listenAddress)) {
        const std::optional<in_addr_t> address = parseIpv4(parser.value(listenAddress));
        if (!address)
            return failure(QStringLiteral("bad --listen-address '%1' (expected an IPv4 address such as 127.0.0.1)")
                               .arg(parser.value(listenAddress)));
        options.listenAddress = *address;
    }
    // values() gathers every --allow given, so repeated options and comma lists are parsed
    // together; none given leaves an empty list, which lets every peer's orders through.
    ParsedAllowList allowed = AllowList::parse(parser.values(allow));
    if (!allowed.list)
        return failure(QStringLiteral("bad --allow %1").arg(allowed.error));
    options.allow = std::move(*allowed.list);
    options.safeStop = parser.isSet(safeStop);
    options.journalPath = parser.value(journal);
    // An explicit empty path is refused here, since an empty journalPath would otherwise silently
    // mean no journal.
    if (parser.isSet(journal) && options.journalPath.isEmpty())
        return failure(QStringLiteral("bad --journal '' (expected the path of a file)"));
    // The default is set before the loop so that an explicit value wins: --safe-stop alone gives
    // 1000, and --safe-stop --send-timeout 300 gives 300.
    options.sendTimeoutMs = options.safeStop ? safeStopSendTimeoutMs : 0;
    ParsedCommandLine failed;
    // Pairs each timeout option with the field it fills; an option not given leaves its field
    // unchanged, so --link-timeout stays 0 (none).
    for (const auto &[option, value] :
         {std::pair{&linkTimeout, &options.linkTimeoutMs}, {&sendTimeout, &options.sendTimeoutMs}}) {
        if (!parser.isSet(*option))
            continue;
        // On a bad value, milliseconds has already filled FAILED with the usage error, which is
        // returned as it is.
        const std::optional<int> ms = milliseconds(parser, *option, failed);
        if (!ms)
            return failed;
        *value = *ms;
    }
    // Success carries the options with no output and status 0.
    return {options, {}, 0};
}
