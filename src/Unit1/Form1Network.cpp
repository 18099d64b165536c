#include "Unit1/Form1.h"

#include "Unit1/ChatMemo.h"
#include "base/CommandCodes.h"
#include "base/SendToBase.h"
#include "journal/Journal.h"
#include "net/ChatLine.h"
#include "net/CommandMessage.h"
#include "net/HostLookup.h"
#include "net/ServedConnection.h"
#include "net/TNMMSGServ.h"
#include "net/TNMMsg.h"
#include "net/Windows1252.h"
#include "net/WireFormat.h"
#include "posix/LogLine.h"
#include "safety/StopGuard.h"

#include <QElapsedTimer>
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

void TForm1::takeServerFromPanel()
{
    NMMsg->Host = Edit3->text();
    NMMsg->FromName = Edit2->text();
}

// Every send's outcome is the link's state for the title: a round trip, a
// peer that answers something else than the server's reply, or a failure
// since a given time.
QByteArray TForm1::sendToServer(const QString &text)
{
    takeServerFromPanel();
    QElapsedTimer roundTrip;
    roundTrip.start();
    try {
        const QByteArray reply = NMMsg->SendMsg(text);
        lastRoundTripMs_ = double(roundTrip.nsecsElapsed()) / 1e6;
        noteSendOutcome(&reply, lastRoundTripMs_);
        return reply;
    } catch (const SendAbandoned &) {
        throw;
    } catch (...) {
        noteSendOutcome(nullptr, 0);
        throw;
    }
}

void TForm1::noteSendOutcome(const QByteArray *reply, double roundTripMs)
{
    if (!title_.link)
        title_.link.emplace();
    StationTitleState::Link &link = *title_.link;
    if (!reply) {
        if (!link.failingSince)
            link.failingSince = StationTitleState::Clock::now();
    } else {
        link.failingSince.reset();
        link.notAcknowledging = *reply != QByteArray(wire::reply, wire::replySize);
        if (!link.notAcknowledging)
            link.roundTripMs = roundTripMs;
    }
    requestTitle();
}

// Only changes of order travel; a send that fails, or that the server did
// not acknowledge, leaves LastRelayed as it was, so the next call with the
// same code tries again.
void TForm1::RelayToServer(std::uint8_t code, const OrderCause &cause)
{
    // A stop goes out while another send is pending, even after a stop
    // relayed last: that send may carry a move. So it does after a move that
    // went unanswered, which may have reached the server all the same.
    if (code == LastRelayed && !(code == CodeStop && (NMMsg->Busy() || stopPolicy_->relayedMoveMayStand())))
        return;
    try {
        relayOrderNow(code, cause);
    } catch (const SendAbandoned &) {
        return; // a stop went out in its place
    } catch (...) {
        stopPolicy_->relayEnded(code, false);
        throw;
    }
    stopPolicy_->relayEnded(code, true);
}

// A stop never waits for a send in progress, nor is it refused for one: that
// send is given up and the stop goes out at once on a connection of its own.
void TForm1::relayOrderNow(std::uint8_t code, const OrderCause &cause)
{
    if (code == CodeStop)
        NMMsg->abandonPending();
    // The server may act on a move before its reply gets here, and this
    // station may end, or the reply be lost, in between: from the send on,
    // the guard's stop is armed and a stop always goes out.
    if (isMovingCode(code)) {
        takeServerFromPanel(); // the server this move goes to
        noteRelayedOrder(code, NMMsg->Host, NMMsg->Port, NMMsg->FromName);
        stopPolicy_->moveGoingOut();
    }
    try {
        checkOrderAcknowledged(sendToServer(commandMessage(code)));
    } catch (const SendAbandoned &) {
        throw;
    } catch (const std::exception &error) {
        journalRelay(code, cause, error.what());
        throw;
    }
    LastRelayed = code;
    if (!isMovingCode(code)) // a move armed the guard as it went out
        noteRelayedOrder(code, NMMsg->Host, NMMsg->Port, NMMsg->FromName);
    journalRelay(code, cause, {});
}

void TForm1::journalRelay(std::uint8_t code, const OrderCause &cause, const std::string &failure)
{
    if (journal_)
        journal_->record(journal::RelayOrder{code, cause,
                                             QStringLiteral("%1:%2").arg(NMMsg->Host).arg(NMMsg->Port).toStdString(),
                                             failure, failure.empty() ? lastRoundTripMs_ : 0});
}

void TForm1::journalChat(journal::ChatDirection direction, const QString &peer, const QString &nickname,
                         const QString &text)
{
    if (journal_)
        journal_->record(journal::ChatLine{direction, peer.toStdString(), nickname.toStdString(), text.toStdString()});
}

void TForm1::Edit1KeyPress(QChar key)
{
    if (key != QLatin1Char('\r'))
        return;
    try {
        sendToServer(Edit1->text());
    } catch (const SendAbandoned &) {
        // given up for a stop, which had to go out at once
    }
}

// The echo shows what went out, as the peer's memo shows it: the text of
// the message, an order's "COM::" included, and a character that
// Windows-1252 cannot hold, a line separator or a direction override among
// them, as the "?" it became. It stands in the memo before the send's
// error box, if one follows, opens.
void TForm1::NMMsgMessageSent()
{
    if (!isCommandMessage(NMMsg->TextInFlight()))
        journalChat(journal::ChatDirection::Sent, QStringLiteral("%1:%2").arg(NMMsg->Host).arg(NMMsg->Port),
                    asSentInWindows1252(NMMsg->FromName), asSentInWindows1252(NMMsg->TextInFlight()));
    if (quietSend_)
        return;
    chatMemo_->appendNow(chatLine(asSentInWindows1252(NMMsg->FromName), asSentInWindows1252(NMMsg->TextInFlight())));
}

// These lines stand in the memo before the send's error box opens. Handled
// stays false: the send then fails with its own message.
void TForm1::NMMsgInvalidHost(bool & /*Handled*/)
{
    if (quietSend_)
        return;
    chatMemo_->appendNow(QStringLiteral("NMMsg: InvalidHost..."));
    if (const QString &why = NMMsg->LookupFailure(); !why.isEmpty()) {
        const QString note = unresolvedNameNote(NMMsg->Host, why);
        chatMemo_->appendNow(note);
        logLine("%s", note.toUtf8().constData());
    }
}

void TForm1::NMMsgConnectionFailed()
{
    if (!quietSend_)
        chatMemo_->appendNow(QStringLiteral("NMMsg: Connection Failed..."));
}

// A peer that the allow list leaves out is answered as any other (the reply
// has gone before this runs) but it drives nothing: its orders are refused
// and its chat lines are shown marked with its address, so that a nickname
// copied from the real client's shows where it really comes from.
void TForm1::NMMSGServMSG(QObject *Sender, const QString &sFrom, const QString &sMsg)
{
    const auto *connection = qobject_cast<const ServedConnection *>(Sender);
    const bool allowed = !connection || allowList_.allows(connection->peerIpv4());
    if (connection)
        stopPolicy_->heard(connection->peerIpv4());
    if (!isCommandMessage(sMsg)) {
        journalChat(journal::ChatDirection::Received, connection ? connection->peerAddress() : QString(), sFrom, sMsg);
        const QString line = chatLine(sFrom, sMsg);
        chatMemo_->append(allowed ? line : QStringLiteral("[%1] ").arg(connection->peerAddress()) + line);
        return;
    }
    if (!servesClient())
        return;
    if (!allowed) {
        refuseOrder(QString::fromUtf8("Ordre refusé de %1 (%2)").arg(connection->peerAddress(), sFrom),
                    connection->peerIpv4());
        return;
    }
    if (const auto code = receivedCommandCode(sMsg))
        handleReceivedOrder(connection, sFrom, *code);
}

// A stop is always obeyed. A move is not while the operator's stop locks the
// client out, nor when it is stale after the station stopped the base by
// itself (StopPolicy::judgeMove).
void TForm1::handleReceivedOrder(const ServedConnection *connection, const QString &sFrom, std::uint8_t code)
{
    const quint32 peer = connection ? connection->peerIpv4() : 0;
    const QString address = connection ? connection->peerAddress() : QStringLiteral("?");
    if (isMovingCode(code)) {
        const auto acceptedAt = connection ? connection->acceptedAt() : StopPolicy::Clock::now();
        switch (stopPolicy_->judgeMove(acceptedAt)) {
        case StopPolicy::MoveVerdict::Obey:
            break;
        case StopPolicy::MoveVerdict::Locked:
            refuseOrder(QString::fromUtf8("Ordre refusé de %1 (%2) : base verrouillée").arg(address, sFrom), peer);
            return;
        case StopPolicy::MoveVerdict::Stale:
            logLine("order %u from %s (%s) ignored: it may be older than the station's stop", unsigned(code),
                    address.toUtf8().constData(), sFrom.toUtf8().constData());
            return;
        }
    }
    SendToBase(code, {OrderSource::Relayed, {}, address.toStdString(), sFrom.toStdString()});
    stopPolicy_->receivedOrderWritten(peer, sFrom, code);
}

// In the memo and on standard error, once per peer and burst: a peer that
// floods refused orders cannot flood the operator's view with them.
void TForm1::refuseOrder(const QString &line, quint32 peer)
{
    if (!refusals_.shouldSay(peer, RefusalLog::Clock::now()))
        return;
    chatMemo_->append(line);
    logLine("%s", line.toUtf8().constData());
}

void TForm1::setAllowList(AllowList allowed) { allowList_ = std::move(allowed); }
