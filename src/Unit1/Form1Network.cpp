#include "Unit1/Form1.h"

#include "Unit1/ChatMemo.h"
#include "Unit1/LinkWatchdog.h"
#include "base/SendToBase.h"
#include "net/ChatLine.h"
#include "net/CommandMessage.h"
#include "net/TNMMSGServ.h"
#include "net/TNMMsg.h"
#include "net/Windows1252.h"
#include "safety/StopGuard.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

void TForm1::createNetworkComponents(quint16 listenPort, in_addr_t listenAddress, quint16 serverPort)
{
    chatMemo_ = new ChatMemo(*Memo1);
    NMMsg = new TNMMsg(this);
    NMMsg->Port = serverPort;
    NMMsg->OnMessageSent = [this] { NMMsgMessageSent(); };
    NMMsg->OnInvalidHost = [this](bool &handled) { NMMsgInvalidHost(handled); };
    NMMsg->OnConnectionFailed = [this] { NMMsgConnectionFailed(); };
    NMMSGServ = new TNMMSGServ(listenPort, listenAddress, this);
    NMMSGServ->OnMSG = [this](QObject *sender, const QString &from, const QString &text) {
        NMMSGServMSG(sender, from, text);
    };
}

QByteArray TForm1::sendToServer(const QString &text)
{
    NMMsg->Host = Edit3->text();
    NMMsg->FromName = Edit2->text();
    return NMMsg->SendMsg(text);
}

// Only changes of order travel; a send that fails, or that the server did
// not acknowledge, leaves LastRelayed as it was, so the next call with the
// same code tries again.
void TForm1::RelayToServer(std::uint8_t code)
{
    if (code == LastRelayed)
        return;
    checkOrderAcknowledged(sendToServer(commandMessage(code)));
    LastRelayed = code;
    noteRelayedOrder(code, NMMsg->Host, NMMsg->Port, NMMsg->FromName);
}

void TForm1::Edit1KeyPress(QChar key)
{
    if (key == QLatin1Char('\r'))
        sendToServer(Edit1->text());
}

// The echo shows what went out, as the peer's memo shows it: a character
// that Windows-1252 cannot hold, a line separator or a direction override
// among them, is a "?" here too.
void TForm1::NMMsgMessageSent()
{
    chatMemo_->append(chatLine(asSentInWindows1252(Edit2->text()), asSentInWindows1252(Edit1->text())));
}

// These lines stand in the memo before the send's error box opens. Handled
// stays false: the send then fails with its own message.
void TForm1::NMMsgInvalidHost(bool & /*Handled*/) { chatMemo_->appendNow(QStringLiteral("NMMsg: InvalidHost...")); }

void TForm1::NMMsgConnectionFailed() { chatMemo_->appendNow(QStringLiteral("NMMsg: Connection Failed...")); }

void TForm1::NMMSGServMSG(QObject * /*Sender*/, const QString &sFrom, const QString &sMsg)
{
    if (linkTimeout_)
        linkTimeout_->heard();
    if (!isCommandMessage(sMsg)) {
        chatMemo_->append(chatLine(sFrom, sMsg));
        return;
    }
    if (servesClient())
        if (const auto code = receivedCommandCode(sMsg))
            SendToBase(*code);
}
