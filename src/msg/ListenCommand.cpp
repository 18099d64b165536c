#include "msg/ListenCommand.h"

#include "msg/EscapedText.h"
#include "msg/MsgCommandLine.h"
#include "msg/QuitOnSignal.h"
#include "msg/TerminalOutput.h"
#include "net/DescriptorLimit.h"
#include "net/TNMMSGServ.h"

#include <QCoreApplication>

int runListen(const MsgRequest &request)
{
    const QuitOnSignal quitOnSignal;
    raiseDescriptorLimit();
    TNMMSGServ server(request.port);
    if (server.listeningPort() == 0) {
        printError(QStringLiteral("cannot listen on port %1").arg(request.port));
        return 1;
    }
    // Printing is what a listener is for: once nobody reads it, it ends.
    server.OnMSG = [](QObject *, const QString &from, const QString &text) {
        if (const int error = printLine(stdout, escapedText(from) + QStringLiteral(" :: ") + escapedText(text))) {
            printOutputError(error);
            QCoreApplication::exit(outputLostStatus);
        }
    };
    // Scripts that asked for port 0 learn here where to send.
    printError(QStringLiteral("listening on port %1").arg(server.listeningPort()));
    return QCoreApplication::exec();
}
