#include "cli/CommandLine.h"
#include "msg/ListenCommand.h"
#include "msg/MsgCommandLine.h"
#include "msg/SendCommand.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    cli::treatBrokenPipesAsErrors();
    // The client's waits and the server's hand-overs run on this event loop.
    QCoreApplication app(argc, argv);
    const ParsedMsgCommandLine parsed = parseMsgCommandLine(QCoreApplication::arguments());
    if (!parsed.request)
        return cli::exitAfterPrinting(parsed.output, parsed.exitCode);
    if (parsed.request->command == MsgRequest::Command::Listen)
        return runListen(*parsed.request);
    return runSend(*parsed.request);
}
