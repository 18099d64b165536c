#include "Unit1/Form1.h"
#include "Unit1/Layout.h"
#include "Unit1/view/StationIcon.h"
#include "app/ApplicationStart.h"
#include "app/PortSpec.h"
#include "app/ScreenFit.h"
#include "app/StationJournal.h"
#include "app/StationOptions.h"
#include "app/StationPort.h"
#include "app/TApplication.h"
#include "base/BasePort.h"
#include "cli/CommandLine.h"
#include "input/DXInput.h"
#include "net/DescriptorLimit.h"
#include "net/Ipv4Address.h"
#include "net/ListenAddress.h"
#include "net/TNMMsg.h"
#include "posix/LogLine.h"
#include "safety/StopGuard.h"
#include "sim/SimPort.h"

#include <QImage>

#include <memory>

int main(int argc, char **argv)
{
    cli::treatBrokenPipesAsErrors();
    // Options, the address to listen on and the port are settled before any
    // window opens, so a bad command line fails at once, also without a display.
    const ParsedCommandLine parsed = parseCommandLine(cli::argumentList(argc, argv));
    if (!parsed.options)
        return cli::exitAfterPrinting(parsed.output, parsed.exitCode);
    if (const auto why = whyCannotListenOn(parsed.options->listenAddress)) {
        logLine("cannot listen on --listen-address %s: %s",
                ipv4Text(parsed.options->listenAddress).toUtf8().constData(), why->c_str());
        return cli::usageErrorStatus;
    }
    PortOpenResult port;
    std::unique_ptr<StationJournal> journal;
    try {
        port = openPort(parsed.options->portSpec.toStdString());
        if (!parsed.options->journalPath.isEmpty())
            journal = std::make_unique<StationJournal>(parsed.options->journalPath.toStdString());
    } catch (const std::runtime_error &error) { // the port's, or the journal's
        logLine("%s", error.what());
        return cli::usageErrorStatus;
    }
    // Forked before the toolkit starts any thread.
    const std::unique_ptr<StopGuard> guard =
        parsed.options->safeStop ? StopGuard::start(*port.port, journal ? journal->fd() : -1) : nullptr;
    BasePort basePort(guard ? &guard->port() : port.port.get());
    std::optional<BasePort::Listening> journalFollowsPort;
    if (journal)
        journalFollowsPort.emplace(basePort, journal->portOrders());

    raiseDescriptorLimit();
    // Opening the port writes nothing to it, so a station that cannot show
    // its window ends here with the port untouched.
    const std::unique_ptr<TApplication> app = startApplication(argc, argv);
    if (!port.warning.empty())
        logLine("warning: %s", port.warning.c_str());
    // The menu entry's name: on Wayland the compositor takes the window's icon from it.
    QGuiApplication::setDesktopFileName(QStringLiteral("basestation"));
    QApplication::setWindowIcon(stationWindowIcon(QImage(QStringLiteral(":/pictures/base.bmp"))));

    fitScreensTo(QSize(formClientWidth, formClientHeight));
    TForm1 form(basePort, parsed.options->listenPort, parsed.options->serverPort, parsed.options->listenAddress);
    form.setGuard(guard.get());
    if (dynamic_cast<const SimPort *>(port.port.get()))
        form.setPlacement(TForm1::Placement::TopLeft); // beside the simulated base
    form.setSafeStop(parsed.options->safeStop);
    form.setOneDriver(parsed.options->oneDriver || parsed.options->safeStop);
    form.setLinkTimeout(parsed.options->linkTimeoutMs);
    form.setAllowList(parsed.options->allow);
    form.NMMsg->TimeOut = parsed.options->sendTimeoutMs;
    try {
        form.DXInput->usePads(parsed.options->pads);
    } catch (const std::runtime_error &error) { // a mappings file SDL cannot use
        logLine("%s", error.what());
        return cli::usageErrorStatus;
    }
    if (!port.warning.empty())
        form.setPortNote(QStringLiteral("pas de port parallèle utilisable"));
    if (journal)
        journal->attach(form);
    basePort.setFaultListener(
        [&form](const std::string &reason) { form.showPortFault(QString::fromStdString(reason)); });
    const std::unique_ptr<PortService> service =
        servePort(*port.port, basePort, port.repeat, form, journal.get(), guard.get());
    form.show();
    form.activateWindow();
    const int status = app->exec();
    basePort.setFaultListener({});
    return status;
}
