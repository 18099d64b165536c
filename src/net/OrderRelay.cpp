#include "net/OrderRelay.h"

#include "base/CommandCodes.h"
#include "journal/Journal.h"
#include "net/CommandMessage.h"
#include "net/ESockError.h"
#include "net/TNMMsg.h"
#include "net/Windows1252.h"
#include "net/WireFormat.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScopedValueRollback>

#include <algorithm>

namespace {

const char *const abandonedForAStop = "given up for a stop";

} // namespace

OrderRelay::OrderRelay(TNMMsg &client, std::uint8_t &lastRelayed, Hooks hooks, QObject *parent)
    : QObject(parent), client_(client), lastRelayed_(lastRelayed), hooks_(std::move(hooks))
{
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &OrderRelay::retryOwedStops);
}

bool OrderRelay::busy() const { return client_.Busy(); }

OrderRelay::Result OrderRelay::relay(std::uint8_t code, const OrderCause &cause, Asker asker)
{
    if (code == CodeStop)
        return relayStop(cause, asker, false);
    if (motionBlocked_ && setsBaseGoing(code)) {
        const Result refused{Outcome::Refused, QString::fromUtf8("arrêt d'urgence")};
        journal(hooks_.panelServer(), code, cause, refused);
        return refused;
    }
    if (code == lastRelayed_)
        return {Outcome::Unchanged, {}};
    return sendOrder(hooks_.panelServer(), code, cause, asker);
}

OrderRelay::Result OrderRelay::repeat(std::uint8_t code)
{
    if (motionBlocked_)
        return {Outcome::Refused, {}};
    return sendOrder(hooks_.panelServer(), code, {OrderSource::Repeat, {}, {}, {}}, Asker::Station);
}

OrderRelay::Result OrderRelay::emergencyStop(const OrderCause &cause)
{
    for (Owed &owed : owed_)
        owed.urgent = true;
    return relayStop(cause, Asker::Operator, true);
}

// A stop never waits for a send in progress, nor is it refused for one, nor
// does one server that does not answer hold it back from another: each
// server owed a stop other than the panel's gets it at once on a connection
// of its own, side by side; the panel's gets it as the station has always
// sent it, when its last acknowledged order was no stop or a send is
// pending that may carry a move, that send given up.
OrderRelay::Result OrderRelay::relayStop(const OrderCause &cause, Asker asker, bool evenAfterStop)
{
    const Server panel = hooks_.panelServer();
    bool underway = false;
    for (const Owed &owed : std::vector(owed_))
        if (!owed.server.sameAs(panel))
            underway = carryStop(owed.server, cause) || underway;
    if (!owedTo(panel) && !evenAfterStop && lastRelayed_ == CodeStop && !client_.Busy())
        return {underway ? Outcome::Underway : Outcome::Unchanged, {}};
    client_.abandonPending();
    return sendOrder(panel, CodeStop, cause, asker);
}

// True when a stop set out; one already on its way is not sent twice.
bool OrderRelay::carryStop(const Server &to, const OrderCause &cause)
{
    Owed *owed = owedTo(to);
    if (!owed || owed->stopInFlight)
        return false;
    owed->stopWanted = owed->stopInFlight = true;
    owed->triedAt = Clock::now();
    const QString text = commandMessage(CodeStop);
    if (hooks_.echo)
        hooks_.echo(to.fromName, text);
    const QByteArray message = wire::countedField(toWindows1252(to.fromName)) + wire::countedField(toWindows1252(text));
    const auto bound = client_.TimeOut > 0 ? std::chrono::milliseconds(client_.TimeOut) : courierBound;
    owed->stopOnItsWay =
        courier_.send(to.host, to.port, message, bound, [this, to, cause](const QString &failure, double roundTripMs) {
            if (Owed *owed = owedTo(to))
                owed->stopInFlight = false;
            const Result result = failure.isEmpty() ? Result{Outcome::Sent, {}} : Result{Outcome::Failed, failure};
            if (result.outcome == Outcome::Sent)
                lastRoundTripMs_ = roundTripMs;
            // The panel's server's link is as this stop found it: after a heal
            // a retry may be the first message to get through.
            const QByteArray acknowledgement(wire::reply, wire::replySize);
            noteOutcome(to, result.outcome == Outcome::Sent ? &acknowledgement : nullptr, roundTripMs);
            journal(to, CodeStop, cause, result);
            if (result.outcome == Outcome::Sent) {
                acknowledged(to, CodeStop);
                stationFailureSaid_ = false;
            } else {
                failed(to, Asker::Station, failure);
                stopFailed(to);
            }
            if (hooks_.ended)
                hooks_.ended(CodeStop, result.outcome == Outcome::Sent);
        });
    if (hooks_.changed)
        hooks_.changed();
    return true;
}

OrderRelay::Result OrderRelay::sendOrder(const Server &to, std::uint8_t code, const OrderCause &cause, Asker asker)
{
    // The server may act on a move before its reply gets here, and this
    // station may end, or the reply be lost, in between: from the send on,
    // a stop is owed to it.
    if (isMovingCode(code))
        owe(to);
    else if (Owed *owed = owedTo(to); owed && code == CodeStop)
        owed->triedAt = Clock::now();
    const Result result = send(to, commandMessage(code), asker, nullptr);
    journal(to, code, cause, result);
    if (result.outcome == Outcome::Sent)
        acknowledged(to, code);
    else if (code == CodeStop && result.outcome == Outcome::Failed)
        stopFailed(to);
    if (hooks_.ended && result.outcome != Outcome::Abandoned)
        hooks_.ended(code, result.outcome == Outcome::Sent);
    return result;
}

OrderRelay::Result OrderRelay::sendChat(const QString &text, QByteArray *reply)
{
    const Result result = send(hooks_.panelServer(), text, Asker::Operator, reply);
    if (result.outcome == Outcome::Abandoned && hooks_.memoLine)
        hooks_.memoLine(
            QString::fromUtf8("Message non envoyé (un arrêt est passé avant), il reste dans Msg: : %1").arg(text));
    return result;
}

// Every send's outcome is the link's state for the title: a round trip, a
// peer that answers something else than a station's reply, or a failure
// since a given time. A send refused here (too long, or another pending)
// never reached the network and says nothing of the link.
OrderRelay::Result OrderRelay::send(const Server &to, const QString &text, Asker asker, QByteArray *reply)
{
    client_.Host = to.host;
    client_.Port = to.port;
    client_.FromName = to.fromName;
    const QScopedValueRollback askedBy(asker_, asker);
    const QScopedValueRollback pending(pendingSince_, std::optional(Clock::now()));
    const auto toldTitle = qScopeGuard([this] {
        if (hooks_.changed)
            hooks_.changed();
    });
    if (hooks_.changed)
        hooks_.changed();
    QElapsedTimer roundTrip;
    roundTrip.start();
    QByteArray answer;
    try {
        answer = client_.SendMsg(text);
    } catch (const SendAbandoned &) {
        return {Outcome::Abandoned, QString::fromUtf8(abandonedForAStop)};
    } catch (const SendRefused &refused) {
        return {Outcome::Failed, QString::fromUtf8(refused.what())};
    } catch (const std::exception &error) {
        noteOutcome(to, nullptr, 0);
        return failed(to, asker, QString::fromUtf8(error.what()));
    }
    noteOutcome(to, &answer, double(roundTrip.nsecsElapsed()) / 1e6);
    if (reply)
        *reply = answer;
    if (isCommandMessage(text)) {
        try {
            checkOrderAcknowledged(answer);
        } catch (const ESockError &error) {
            return failed(to, asker, QString::fromUtf8(error.what()));
        }
    }
    if (asker == Asker::Station)
        stationFailureSaid_ = false;
    return {Outcome::Sent, {}};
}

// The station's own sends fail quietly: one memo line for a failing run.
OrderRelay::Result OrderRelay::failed(const Server &to, Asker asker, const QString &failure)
{
    if (asker == Asker::Station && !std::exchange(stationFailureSaid_, true) && hooks_.memoLine)
        hooks_.memoLine(QString::fromUtf8("Envoi à %1 impossible : %2").arg(to.name(), failure));
    return {Outcome::Failed, failure};
}

void OrderRelay::noteOutcome(const Server &to, const QByteArray *reply, double roundTripMs)
{
    if (!to.sameAs(hooks_.panelServer()))
        return; // the title tells the panel's server's link
    if (!reply) {
        if (!link_.failingSince)
            link_.failingSince = Clock::now();
    } else {
        link_.failingSince.reset();
        link_.notAcknowledging = *reply != QByteArray(wire::reply, wire::replySize);
        if (!link_.notAcknowledging)
            link_.roundTripMs = lastRoundTripMs_ = roundTripMs;
    }
    if (hooks_.changed)
        hooks_.changed();
}

OrderRelay::Owed *OrderRelay::owedTo(const Server &server)
{
    const auto found = std::find_if(owed_.begin(), owed_.end(), [&](const Owed &o) { return o.server.sameAs(server); });
    return found == owed_.end() ? nullptr : &*found;
}

void OrderRelay::owe(const Server &server)
{
    if (Owed *owed = owedTo(server)) {
        owed->server.fromName = server.fromName;
        return;
    }
    owed_.push_back({server});
    tellOwed();
}

void OrderRelay::tellOwed() const
{
    if (!hooks_.owedChanged)
        return;
    std::vector<Server> servers;
    for (const Owed &owed : owed_)
        servers.push_back(owed.server);
    hooks_.owedChanged(servers);
}

// A stop acknowledged settles what the server was owed; a move acknowledged
// supersedes a stop that had failed before it: the operator drives again.
// A stop still on its way to that server is stale now, sent before this
// order: given up, so that it cannot land after a fresh move.
void OrderRelay::acknowledged(const Server &server, std::uint8_t code)
{
    if (server.sameAs(hooks_.panelServer()))
        lastRelayed_ = code;
    if (Owed *owed = owedTo(server); owed && owed->stopInFlight) {
        StopCourier::abandon(owed->stopOnItsWay);
        owed->stopInFlight = false;
    }
    if (code == CodeStop) {
        const auto before = owed_.size();
        std::erase_if(owed_, [&](const Owed &o) { return o.server.sameAs(server); });
        if (owed_.size() != before)
            tellOwed();
    } else if (Owed *owed = owedTo(server)) {
        owed->stopWanted = false;
        owed->urgent = false;
    }
    if (std::none_of(owed_.begin(), owed_.end(), [this](const Owed &o) { return retries(o); })) {
        retry_.stop();
        nextRetryIn_ = firstRetry;
    }
    if (hooks_.changed)
        hooks_.changed();
}

void OrderRelay::stopFailed(const Server &server)
{
    Owed *owed = owedTo(server);
    if (!owed)
        return; // a stop that nothing made owed: the operator's box tells it
    owed->stopWanted = true;
    scheduleRetry(Clock::now() - owed->triedAt);
    if (hooks_.changed)
        hooks_.changed();
}

QStringList OrderRelay::stopsOwed() const
{
    QStringList servers;
    for (const Owed &owed : owed_)
        if (owed.stopWanted)
            servers << owed.server.name();
    return servers;
}

void OrderRelay::scheduleRetry(Clock::duration spent)
{
    if (retry_.isActive())
        return;
    if (std::none_of(owed_.begin(), owed_.end(), [this](const Owed &o) { return retries(o); }))
        return;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(spent);
    retry_.start(std::max(nextRetryIn_ - waited, std::chrono::milliseconds(0)));
    nextRetryIn_ = std::min(nextRetryIn_ * 2, longestRetry);
}

// The stops owed are tried again in the background, each on its own
// connection: nothing the operator does waits for them.
void OrderRelay::retryOwedStops()
{
    for (const Owed &owed : std::vector(owed_))
        if (retries(owed))
            carryStop(owed.server, {OrderSource::SafeStop, "stop-retry", {}, {}});
    scheduleRetry();
}

void OrderRelay::journal(const Server &to, std::uint8_t code, const OrderCause &cause, const Result &result) const
{
    if (!journal_ || result.outcome == Outcome::Unchanged)
        return;
    const bool sent = result.outcome == Outcome::Sent;
    journal_->record(journal::RelayOrder{code, cause, to.name().toStdString(),
                                         sent ? std::string() : result.failure.toStdString(),
                                         sent ? lastRoundTripMs_ : 0});
}
