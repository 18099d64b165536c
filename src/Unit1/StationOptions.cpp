#include "StationOptions.h"

#include "Layout.h"

#include <QCommandLineParser>

namespace {

constexpr int usageError = 2;

ParsedCommandLine failure(const QString &message)
{
    return {std::nullopt, QStringLiteral("basestation: %1\nTry 'basestation --help'.\n").arg(message), usageError};
}

std::optional<quint16> tcpPort(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<quint16>(value);
}

// An hour: far beyond any use, and well inside a timer's range.
constexpr int maxLinkTimeoutMs = 3'600'000;

std::optional<int> linkTimeoutMs(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 1 || value > maxLinkTimeoutMs)
        return std::nullopt;
    return value;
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
    parser.addOptions({help, version, port, listenPort, serverPort, safeStop, linkTimeout, printLayout});

    if (!parser.parse(arguments))
        return failure(parser.errorText());
    if (parser.isSet(help))
        return {std::nullopt, QStringLiteral("Usage: basestation [options]\n") + parser.helpText().section('\n', 1), 0};
    if (parser.isSet(version))
        return {std::nullopt, QStringLiteral("basestation " BASESTATION_VERSION "\n"), 0};
    if (parser.isSet(printLayout))
        return {std::nullopt, layoutCentres(), 0};
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));

    StationOptions options;
    options.portSpec = parser.value(port);
    const std::optional<quint16> listen = tcpPort(parser.value(listenPort));
    const std::optional<quint16> server = tcpPort(parser.value(serverPort));
    if (!listen)
        return failure(QStringLiteral("bad --listen-port '%1' (expected 1 to 65535)").arg(parser.value(listenPort)));
    if (!server)
        return failure(QStringLiteral("bad --server-port '%1' (expected 1 to 65535)").arg(parser.value(serverPort)));
    options.listenPort = *listen;
    options.serverPort = *server;
    options.safeStop = parser.isSet(safeStop);
    if (parser.isSet(linkTimeout)) {
        const std::optional<int> ms = linkTimeoutMs(parser.value(linkTimeout));
        if (!ms)
            return failure(QStringLiteral("bad --link-timeout '%1' (expected 1 to %2 milliseconds)")
                               .arg(parser.value(linkTimeout))
                               .arg(maxLinkTimeoutMs));
        options.linkTimeoutMs = *ms;
    }
    return {options, {}, 0};
}
