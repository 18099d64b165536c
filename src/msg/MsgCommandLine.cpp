/*
 * Turns basestation-msg's arguments into a MsgRequest, or into a text to print and an exit status.
 * parseMsgCommandLine registers the options of both commands at once and lets QCommandLineParser
 * parse them. It answers --help and --version before looking for a command, then takes the first
 * positional argument as the command and hands the rest to sendRequest or listenRequest, each
 * checking only what concerns it. Every refusal goes through failure, so it carries the
 * usage-error status and no request.
 */
#include "msg/MsgCommandLine.h"

#include "cli/CommandLine.h"

#include <QCommandLineParser>

#include <cmath>
#include <optional>

namespace {

const QString usage = QStringLiteral("Usage: basestation-msg send [--host H] [--port P] [--name N] [--timeout S] [--] "
                                     "TEXT...\n"
                                     "       basestation-msg listen [--port P]\n");

// A day: long enough for any exchange, short enough for the event loop's timers.
constexpr double longestTimeoutSeconds = 86400;

ParsedMsgCommandLine failure(const QString &message)
{
    // No request: main prints the usage error and exits with cli::usageErrorStatus.
    return {std::nullopt, cli::usageErrorText(QStringLiteral("basestation-msg"), message), cli::usageErrorStatus};
}

// Seconds, fractions allowed, as whole milliseconds rounded up so that a
// limit never comes early.
std::optional<int> timeoutMilliseconds(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // The negated range also refuses NaN, since every comparison with NaN is false, and infinity,
    // which exceeds the longest; the ok flag refuses text that is not a number.
    if (!ok || !(seconds > 0 && seconds <= longestTimeoutSeconds))
        return std::nullopt;
    // Rounded up: 0.0001 s is 0.1 ms, which becomes 1 ms; the largest, 86400 s, gives 86400000,
    // well within an int.
    return int(std::ceil(seconds * 1000));
}

// Each option built once with its value name and default; host, name and timeout concern only
// send, which listenRequest enforces.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    QCommandLineOption host{QStringLiteral("host"),
                            QStringLiteral("send: the serving station, an IPv4 address or a host name (127.0.0.1)."),
                            QStringLiteral("H"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{
        QStringLiteral("port"),
        QStringLiteral("TCP port to send to, or to listen on (%1; listen: 0 picks a free one).").arg(wire::stationPort),
        QStringLiteral("P"), QString::number(wire::stationPort)};
    QCommandLineOption name{QStringLiteral("name"),
                            QStringLiteral("send: the sender's name (%1).").arg(QLatin1String(stationNickname)),
                            QStringLiteral("N"), QString::fromLatin1(stationNickname)};
    QCommandLineOption timeout{QStringLiteral("timeout"),
                               QStringLiteral("send: give up a message whose exchange takes more than S seconds "
                                              "(default: wait as long as it takes)."),
                               QStringLiteral("S")};
};

QString helpText(QCommandLineParser &parser)
{
    // section('\n', 1) drops the first line of Qt's help, its own usage line, which the usage text
    // above replaces.
    return usage + QStringLiteral("\n") + parser.helpText().section('\n', 1)
           + QStringLiteral("\nsend prints each reply on a line of its own; listen prints each message as\n"
                            "SENDER :: TEXT, with \\ written \\\\ and every other unprintable byte \\xNN.\n"
                            "\nExit status: 0 done; 1 a send failed (the texts after it are not sent) or the\n"
                            "port cannot be had; 2 a bad command line; 3 standard output failed (send has\n"
                            "still sent every text).\n");
}

ParsedMsgCommandLine sendRequest(const QCommandLineParser &parser, const Options &options, const QStringList &texts)
{
    if (texts.isEmpty())
        return failure(QStringLiteral("send needs at least one TEXT"));
    // A destination needs a real port, so the lowest accepted value is 1, unlike listen's 0.
    const std::optional<quint16> port = cli::tcpPort(parser.value(options.port), 1);
    if (!port)
        return failure(QStringLiteral("bad --port '%1' (expected 1 to 65535)").arg(parser.value(options.port)));
    MsgRequest request;
    // Without --timeout the request keeps timeoutMs 0: no limit.
    if (parser.isSet(options.timeout)) {
        const std::optional<int> timeout = timeoutMilliseconds(parser.value(options.timeout));
        if (!timeout)
            return failure(QStringLiteral("bad --timeout '%1' (expected seconds above 0, at most %2)")
                               .arg(parser.value(options.timeout))
                               .arg(longestTimeoutSeconds));
        request.timeoutMs = *timeout;
    }
    // Host and name always have a value here, the options' defaults when they are not given.
    request.host = parser.value(options.host);
    request.port = *port;
    request.name = parser.value(options.name);
    // The positional arguments after the command, one message each, sent in this order.
    request.texts = texts;
    return {request, {}, 0};
}

ParsedMsgCommandLine listenRequest(const QCommandLineParser &parser, const Options &options, const QStringList &rest)
{
    if (!rest.isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(rest.first()));
    // Send-only options are refused rather than silently ignored; the error names the option by
    // its last name, e.g. --timeout.
    for (const QCommandLineOption *sendOnly : {&options.host, &options.name, &options.timeout}) {
        if (parser.isSet(*sendOnly))
            return failure(QStringLiteral("--%1 is for send only").arg(sendOnly->names().constLast()));
    }
    // Listening may take port 0: the system then picks a free one, announced at start.
    const std::optional<quint16> port = cli::tcpPort(parser.value(options.port), 0);
    if (!port)
        return failure(QStringLiteral("bad --port '%1' (expected 0 to 65535)").arg(parser.value(options.port)));
    MsgRequest request;
    request.command = MsgRequest::Command::Listen;
    request.port = *port;
    return {request, {}, 0};
}

} // namespace

ParsedMsgCommandLine parseMsgCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends messages to a basestation, or receives them as one does."));
    const Options options;
    parser.addOptions({options.help, options.version, options.host, options.port, options.name, options.timeout});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("send or listen."));
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("send: one message per TEXT, in order."),
                                 QStringLiteral("[TEXT...]"));

    // Unknown options or a missing value end here with Qt's own error text.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    // Help and version are answered before the command is checked, so they work with no command at
    // all.
    if (parser.isSet(options.help))
        return {std::nullopt, helpText(parser), 0};
    if (parser.isSet(options.version))
        return {std::nullopt, cli::versionText(QStringLiteral("basestation-msg")), 0};

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return failure(QStringLiteral("missing command: send or listen"));
    // takeFirst leaves only the command's own arguments in positional.
    const QString command = positional.takeFirst();
    if (command == QLatin1String("send"))
        return sendRequest(parser, options, positional);
    if (command == QLatin1String("listen"))
        return listenRequest(parser, options, positional);
    return failure(QStringLiteral("unknown command '%1' (send or listen)").arg(command));
}
