#include "MsgCommandLine.h"

#include "ProjectVersion.h"

#include <QCommandLineParser>

#include <optional>

namespace {

constexpr int usageError = 2;

const QString usage = QStringLiteral("Usage: basestation-msg send [--host H] [--port P] [--name N] [--] TEXT...\n"
                                     "       basestation-msg listen [--port P]\n");

ParsedMsgCommandLine failure(const QString &message)
{
    return {std::nullopt, QStringLiteral("basestation-msg: %1\nTry 'basestation-msg --help'.\n").arg(message),
            usageError};
}

// Listening may take port 0: the system then picks a free one, announced at start.
std::optional<quint16> tcpPort(const QString &text, uint lowest)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value < lowest || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    QCommandLineOption host{QStringLiteral("host"),
                            QStringLiteral("send: the serving station, an IPv4 address or a host name (127.0.0.1)."),
                            QStringLiteral("H"), QStringLiteral("127.0.0.1")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("TCP port to send to, or to listen on (6711; listen: 0 picks a free one)."),
                            QStringLiteral("P"), QStringLiteral("6711")};
    QCommandLineOption name{QStringLiteral("name"), QStringLiteral("send: the sender's name (Tarvel_)."),
                            QStringLiteral("N"), QStringLiteral("Tarvel_")};
};

QString helpText(QCommandLineParser &parser)
{
    return usage + QStringLiteral("\n") + parser.helpText().section('\n', 1)
           + QStringLiteral("\nsend prints each reply on a line of its own; listen prints each message as\n"
                            "SENDER :: TEXT, with \\ written \\\\ and every other unprintable byte \\xNN.\n");
}

ParsedMsgCommandLine sendRequest(const QCommandLineParser &parser, const Options &options, const QStringList &texts)
{
    if (texts.isEmpty())
        return failure(QStringLiteral("send needs at least one TEXT"));
    const std::optional<quint16> port = tcpPort(parser.value(options.port), 1);
    if (!port)
        return failure(QStringLiteral("bad --port '%1' (expected 1 to 65535)").arg(parser.value(options.port)));
    MsgRequest request;
    request.host = parser.value(options.host);
    request.port = *port;
    request.name = parser.value(options.name);
    request.texts = texts;
    return {request, {}, 0};
}

ParsedMsgCommandLine listenRequest(const QCommandLineParser &parser, const Options &options, const QStringList &rest)
{
    if (!rest.isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(rest.first()));
    for (const QCommandLineOption *sendOnly : {&options.host, &options.name}) {
        if (parser.isSet(*sendOnly))
            return failure(QStringLiteral("--%1 is for send only").arg(sendOnly->names().constLast()));
    }
    const std::optional<quint16> port = tcpPort(parser.value(options.port), 0);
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
    parser.addOptions({options.help, options.version, options.host, options.port, options.name});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("send or listen."));
    parser.addPositionalArgument(QStringLiteral("TEXT"), QStringLiteral("send: one message per TEXT, in order."),
                                 QStringLiteral("[TEXT...]"));

    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(options.help))
        return {std::nullopt, helpText(parser), 0};
    if (parser.isSet(options.version))
        return {std::nullopt, QStringLiteral("basestation-msg %1\n").arg(QLatin1String(projectVersion)), 0};

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty())
        return failure(QStringLiteral("missing command: send or listen"));
    const QString command = positional.takeFirst();
    if (command == QLatin1String("send"))
        return sendRequest(parser, options, positional);
    if (command == QLatin1String("listen"))
        return listenRequest(parser, options, positional);
    return failure(QStringLiteral("unknown command '%1' (send or listen)").arg(command));
}
