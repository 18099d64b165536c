#include "ApplicationStart.h"
#include "Form1.h"
#include "PortBackend.h"
#include "SendToBase.h"
#include "StationIcon.h"
#include "StationOptions.h"
#include "TApplication.h"

#include <QImage>

#include <cstdio>

namespace {

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    // The options are settled first, so a bad command line fails at once,
    // also without a display.
    const ParsedCommandLine parsed = parseCommandLine(argumentList(argc, argv));
    if (!parsed.options) {
        std::fputs(parsed.output.toLocal8Bit().constData(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    // The display next, before the port is opened: a station that cannot
    // show its window ends without touching the port (claiming a ppdev port
    // already sets its control lines).
    const std::unique_ptr<TApplication> app = startApplication(argc, argv);
    // The menu entry's name: on Wayland the compositor takes the window's icon from it.
    QGuiApplication::setDesktopFileName(QStringLiteral("basestation"));
    QApplication::setWindowIcon(stationWindowIcon(QImage(QStringLiteral(":/pictures/base.bmp"))));

    PortOpenResult port;
    try {
        port = openPort(parsed.options->portSpec.toStdString());
    } catch (const PortOpenError &error) {
        std::fprintf(stderr, "basestation: %s\n", error.what());
        return 2;
    }
    if (!port.warning.empty())
        std::fprintf(stderr, "basestation: warning: %s\n", port.warning.c_str());
    setBasePort(port.port.get());

    TForm1 form(QString::fromStdString(port.port->description()), parsed.options->listenPort,
                parsed.options->serverPort);
    form.SetSafeStop(parsed.options->safeStop);
    form.show();
    form.activateWindow();
    const int status = app->exec();
    setBasePort(nullptr);
    return status;
}
