#include "SendCommand.h"

#include "ESockError.h"
#include "EscapedText.h"
#include "MsgCommandLine.h"
#include "TNMMsg.h"
#include "TerminalOutput.h"
#include "Windows1252.h"

int runSend(const MsgRequest &request)
{
    TNMMsg client;
    client.Host = request.host;
    client.Port = request.port;
    client.FromName = request.name;
    for (const QString &text : request.texts) {
        try {
            printLine(stdout, escapedText(fromWindows1252(client.SendMsg(text))));
        } catch (const ESockError &error) {
            printError(QString::fromUtf8(error.what()));
            return 1;
        }
    }
    return 0;
}
