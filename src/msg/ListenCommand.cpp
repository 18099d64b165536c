#include "ListenCommand.h"

#include "DescriptorLimit.h"
#include "EscapedText.h"
#include "MsgCommandLine.h"
#include "QuitOnSignal.h"
#include "TNMMSGServ.h"
#include "TerminalOutput.h"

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
    server.OnMSG = [](QObject *, const QString &from, const QString &text) {
        printLine(stdout, escapedText(from) + QStringLiteral(" :: ") + escapedText(text));
    };
    // Scripts that asked for port 0 learn here where to send.
    printError(QStringLiteral("listening on port %1").arg(server.listeningPort()));
    return QCoreApplication::exec();
}
