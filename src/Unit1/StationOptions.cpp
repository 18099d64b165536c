#include "StationOptions.h"

#include "CommandLine.h"

#include <QCommandLineParser>

namespace {

ParsedCommandLine failure(const QString &message)
{
    return {std::nullopt, cli::usageErrorText(QStringLiteral("basestation"), message), cli::usageErrorStatus};
}

} // namespace

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    const QString defaultPort = QString::number(wire::stationPort);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Control station for a robot base on the parallel port."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Where orders go: auto (default), none, io:0x378, "
                                                 "ppdev:/dev/parportN or trace:PATH."),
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
                                                     "to another program while steering with the keyboard, and on "
                                                     "closing the window while connected."));
    parser.addOptions({help, version, port, listenPort, serverPort, safeStop});

    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(help))
        return {std::nullopt, QStringLiteral("Usage: basestation [options]\n") + parser.helpText().section('\n', 1), 0};
    if (parser.isSet(version))
        return {std::nullopt, QStringLiteral("basestation " BASESTATION_VERSION "\n"), 0};
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    StationOptions options;
    options.portSpec = parser.value(port);
    const std::optional<quint16> listen = cli::tcpPort(parser.value(listenPort), 1);
    const std::optional<quint16> server = cli::tcpPort(parser.value(serverPort), 1);
    if (!listen)
        return failure(QStringLiteral("bad --listen-port '%1' (expected 1 to 65535)").arg(parser.value(listenPort)));
    if (!server)
        return failure(QStringLiteral("bad --server-port '%1' (expected 1 to 65535)").arg(parser.value(serverPort)));
    options.listenPort = *listen;
    options.serverPort = *server;
    options.safeStop = parser.isSet(safeStop);
    return {options, {}, 0};
}
