#include "Unit1/Form1.h"

#include "Unit1/ChatMemo.h"
#include "base/CommandCodes.h"
#include "journal/Journal.h"
#include "net/ChatLine.h"
#include "net/CommandMessage.h"
#include "net/ESockError.h"
#include "net/HostLookup.h"
#include "net/ServedConnection.h"
#include "net/TNMMSGServ.h"
#include "net/TNMMsg.h"
#include "net/Windows1252.h"
#include "net/WireFormat.h"
#include "posix/LogLine.h"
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

OrderRelay::Server TForm1::panelServer() const { return {Edit3->text(), NMMsg->Port, Edit2->text()}; }

void TForm1::createRelay()
{
    OrderRelay::Hooks hooks;
    hooks.panelServer = [this] { return panelServer(); };
    hooks.memoLine = [this](const QString &line) { chatMemo_->append(line); };
    hooks.changed = [this] { requestTitle(); };
    hooks.echo = [this](const QString &fromName, const QString &text) {
        chatMemo_->appendNow(chatLine(asSentInWindows1252(fromName), asSentInWindows1252(text)));
    };
    hooks.ended = [this](std::uint8_t code, bool acknowledged) { stopPolicy_->noteRelay(code, acknowledged); };
    hooks.owedChanged = [this](const std::vector<OrderRelay::Server> &servers) {
        if (!guard_)
            return;
        std::vector<StopGuard::Server> owed;
        for (const OrderRelay::Server &server : servers)
            owed.push_back({server.host, server.port, server.fromName});
        guard_->setOwedStops(owed);
    };
    relay_ = new OrderRelay(*NMMsg, LastRelayed, std::move(hooks), this);
}

void TForm1::setJournal(journal::Journal *journal)
{
    journal_ = journal;
    relay_->setJournal(journal);
}

// The operator's relay: a failure ends the handler, for its error box; a
// stop that goes out in the place of this send is no failure.
void TForm1::RelayToServer(std::uint8_t code, const OrderCause &cause)
{
    const OrderRelay::Result result = relay_->relay(code, cause, OrderRelay::Asker::Operator);
    if (result.outcome == OrderRelay::Outcome::Failed)
        throw ESockError(result.failure);
}

std::optional<QString> TForm1::relayStop(const OrderCause &cause)
{
    const OrderRelay::Result result = relay_->relay(CodeStop, cause, OrderRelay::Asker::Station);
    if (result.outcome == OrderRelay::Outcome::Failed)
        return result.failure;
    return std::nullopt;
}

std::optional<QString> TForm1::repeatMove(std::uint8_t code)
{
    const OrderRelay::Result result = relay_->repeat(code);
    if (result.outcome == OrderRelay::Outcome::Failed)
        return result.failure;
    return std::nullopt;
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
    const OrderRelay::Result result = relay_->sendChat(Edit1->text());
    if (result.outcome == OrderRelay::Outcome::Failed)
        throw ESockError(result.failure);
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
    chatMemo_->appendNow(chatLine(asSentInWindows1252(NMMsg->FromName), asSentInWindows1252(NMMsg->TextInFlight())));
}

// These lines stand in the memo before the send's error box opens. Handled
// stays false: the send then fails with its own message. The station's own
// sends say them once for a failing run, not at every try.
void TForm1::NMMsgInvalidHost(bool & /*Handled*/)
{
    if (!relay_->saysFailureLines())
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
    if (relay_->saysFailureLines())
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
        if (const auto code = receivedCommandCode(sMsg))
            journalRefusal(*code,
                           {OrderSource::Relayed, {}, connection->peerAddress().toStdString(), sFrom.toStdString()},
                           QStringLiteral("not allowed"));
        refuseOrder(QString::fromUtf8("Ordre refusé de %1 (%2)").arg(connection->peerAddress(), sFrom),
                    connection->peerIpv4());
        return;
    }
    if (const auto code = receivedCommandCode(sMsg))
        handleReceivedOrder(connection, sFrom, *code);
}

// A stop is always obeyed. An order that sets the base going is not while
// the operator's stop locks the clients out, nor from a client that has not
// stopped since the lock was lifted, nor from another client than the one
// driving (with one driver at a time), nor when it is stale after the
// station stopped the base by itself (StopPolicy::judgeMove).
void TForm1::handleReceivedOrder(const ServedConnection *connection, const QString &sFrom, std::uint8_t code)
{
    const quint32 peer = connection ? connection->peerIpv4() : 0;
    const QString address = connection ? connection->peerAddress() : QStringLiteral("?");
    if (setsBaseGoing(code)) {
        const auto acceptedAt = connection ? connection->acceptedAt() : StopPolicy::Clock::now();
        if (refusedByVerdict(stopPolicy_->judgeMove(peer, acceptedAt), address, sFrom, peer, code))
            return;
    }
    SendToBase(code, {OrderSource::Relayed, {}, address.toStdString(), sFrom.toStdString()});
    stopPolicy_->receivedOrderWritten(peer, sFrom, code);
}

bool TForm1::refusedByVerdict(StopPolicy::MoveVerdict verdict, const QString &address, const QString &sFrom,
                              quint32 peer, std::uint8_t code)
{
    QString why;
    switch (verdict) {
    case StopPolicy::MoveVerdict::Obey:
        return false;
    case StopPolicy::MoveVerdict::Locked:
        why = QString::fromUtf8("base verrouillée");
        break;
    case StopPolicy::MoveVerdict::AwaitingStop:
        why = QString::fromUtf8("base déverrouillée, un arrêt de ce client d'abord");
        break;
    case StopPolicy::MoveVerdict::OtherDriver:
        why = QString::fromUtf8("%1 conduit").arg(stopPolicy_->holder()->nickname);
        break;
    case StopPolicy::MoveVerdict::Stale:
        logLine("order %u from %s (%s) ignored: it may be older than the station's stop", unsigned(code),
                address.toUtf8().constData(), sFrom.toUtf8().constData());
        journalRefusal(code, {OrderSource::Relayed, {}, address.toStdString(), sFrom.toStdString()}, "stale");
        return true;
    }
    journalRefusal(code, {OrderSource::Relayed, {}, address.toStdString(), sFrom.toStdString()}, why);
    if (verdict == StopPolicy::MoveVerdict::OtherDriver)
        refuseOrder(QString::fromUtf8("Ordre refusé de %1 : %2").arg(sFrom, why), peer);
    else
        refuseOrder(QString::fromUtf8("Ordre refusé de %1 (%2) : %3").arg(address, sFrom, why), peer);
    return true;
}

void TForm1::journalRefusal(std::uint8_t code, const OrderCause &cause, const QString &reason)
{
    if (journal_)
        journal_->record(journal::RefusedOrder{code, cause, reason.toStdString()});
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
