/*
 * Sends each text in order through one TNMMsg client and prints each reply, decoded from
 * Windows-1252 and escaped. A send error ends the run at once with status 1. An output error only
 * stops the printing, so the remaining texts still go out and the run ends with outputLostStatus.
 */
#include "msg/SendCommand.h"

#include "msg/EscapedText.h"
#include "msg/MsgCommandLine.h"
#include "msg/TerminalOutput.h"
#include "net/ESockError.h"
#include "net/TNMMsg.h"
#include "net/Windows1252.h"

int runSend(const MsgRequest &request)
{
    TNMMsg client;
    client.Host = request.host;
    client.Port = request.port;
    client.FromName = request.name;
    client.TimeOut = request.timeoutMs;
    // Every order goes out even once nobody reads the replies: the last one
    // may be the stop.
    bool outputLost = false;
    for (const QString &text : request.texts) {
        QByteArray reply;
        try {
            reply = client.SendMsg(text);
        } catch (const ESockError &error) {
            printError(QString::fromUtf8(error.what()));
            return 1;
        }
        if (outputLost)
            continue;
        if (const int error = printLine(stdout, escapedText(fromWindows1252(reply)))) {
            printOutputError(error);
            outputLost = true;
        }
    }
    return outputLost ? outputLostStatus : 0;
}
