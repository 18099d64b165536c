#include "safety/StopPolicy.h"

#include "base/BasePort.h"
#include "base/CommandCodes.h"
#include "net/Ipv4Address.h"
#include "posix/LogLine.h"
#include "safety/StopGuard.h"

#include <algorithm>

namespace {

using std::chrono::milliseconds;

const char *const linkLostLine = "Liaison perdue : arrêt de la base";
const char *const stoodStillLine = "Station figée : arrêt de la base";

// The station beats this often while it watches itself: its guard stops
// the base once the last beat is the link timeout old, so a station that
// stood still since just after a beat is stopped that much before the
// timeout; and standing still for the timeout is told from a busy moment.
milliseconds beatPeriod(milliseconds linkTimeout)
{
    return std::clamp(linkTimeout / 20, milliseconds(5), milliseconds(25));
}

} // namespace

bool StopPolicy::latchedMoveFrom(OrderSource source) const
{
    const auto latched = port_.latched();
    return latched && isMovingCode(latched->code) && latched->cause.source == source;
}

bool StopPolicy::latchedMove() const
{
    const auto latched = port_.latched();
    return latched && isMovingCode(latched->code);
}

StopPolicy::StopPolicy(Station &station, BasePort &port, Now now, QObject *parent)
    : QObject(parent), station_(station), port_(port), now_(std::move(now)), lastAwake_(now_())
{
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    connect(&wake_, &QTimer::timeout, this, &StopPolicy::poll);
}

void StopPolicy::setGuard(StopGuard *guard)
{
    guard_ = guard;
    watchStillness();
}

void StopPolicy::setSafeStop(bool on)
{
    safeStop_ = on;
    attended_ = attendance();
    watchStillness();
    schedule();
}

void StopPolicy::setLinkTimeout(milliseconds timeout)
{
    linkTimeout_ = timeout;
    lastAwake_ = now_();
    watchStillness();
    schedule();
}

// The guard outlives a station that stands still; it watches only with both
// options, as it is there only with the safe stop.
void StopPolicy::watchStillness()
{
    if (guard_)
        guard_->watchStandingStill(safeStop_ ? linkTimeout_ : milliseconds(0));
}

// What keeps a relayed or own move attended: the client still relays, the
// keyboard still steers, the operator is still at the window.
StopPolicy::Attendance StopPolicy::attendance() const
{
    return {station_.relaysToServer(), station_.keyboardSteering(), station_.steersOwnBase()};
}

void StopPolicy::tickSteered(std::uint8_t heldCode)
{
    const Clock::time_point now = now_();
    checkAwake(now);
    const bool wanted = repeatWanted(now);
    heldCode_ = heldCode;
    lastTick_ = now;
    if (heldCode == station_.lastRelayed())
        heldAgainAfterFailure_ = true;
    if (repeatWanted(now) != wanted || !wake_.isActive())
        schedule();
}

void StopPolicy::noteRelay(std::uint8_t /*code*/, bool succeeded)
{
    if (succeeded) {
        lastSaid_ = now_();
        repeatFailing_ = false;
    } else {
        heldAgainAfterFailure_ = false;
    }
    station_.policyChanged();
    schedule();
}

// Each way out of control stops a move once, as it happens: keyboard
// steering switched off, another mode or role, the base disconnected.
void StopPolicy::panelChanged()
{
    const Attendance was = std::exchange(attended_, attendance());
    if (!safeStop_)
        return;
    const bool leftRelaying = was.relaying && !attended_.relaying;
    const bool leftKeyboard = was.keyboardSteering && !attended_.keyboardSteering;
    if (leftRelaying || (attended_.relaying && leftKeyboard))
        stopRelayedMove("steering-left");
    if (was.steeringOwnBase && leftKeyboard)
        stopOwnMove("steering-left");
    schedule();
}

void StopPolicy::applicationDeactivated()
{
    if (!safeStop_ || !station_.keyboardSteering())
        return;
    if (station_.steersOwnBase())
        stopOwnMove("focus-lost");
    else if (station_.relaysToServer())
        stopRelayedMove("focus-lost");
}

void StopPolicy::windowClosing()
{
    if (!safeStop_)
        return;
    if (latchedMove())
        station_.stopOwnBase({OrderSource::SafeStop, "window-closed", {}, {}});
    if (station_.relaysToServer())
        stopRelayedMove("window-closed");
}

void StopPolicy::stopOwnMove(const char *why)
{
    if (latchedMoveFrom(OrderSource::Keyboard) || latchedMoveFrom(OrderSource::Joystick)
        || latchedMoveFrom(OrderSource::Button))
        station_.stopOwnBase({OrderSource::SafeStop, why, {}, {}});
}

// One stop for a move that may stand on a server; a failure is tried
// again in the background and goes to standard error, not to an error
// box, since nobody may be there to answer one.
void StopPolicy::stopRelayedMove(const char *why)
{
    if (!station_.relayedMoveMayStand())
        return;
    if (const auto failure = station_.relayStop({OrderSource::SafeStop, why, {}, {}}))
        logLine("safe stop (%s) not relayed: %s", why, failure->toUtf8().constData());
}

void StopPolicy::heard(quint32 peer)
{
    const Clock::time_point now = now_();
    checkAwake(now);
    if (!driver_ || driver_->peer != peer)
        return; // only the client that drives keeps the link alive
    driver_->lastHeard = now;
    if (holder_ && holder_->peer == peer)
        holder_->lastHeard = now;
    if (linkDeadline_)
        linkDeadline_ = now + linkTimeout_;
    schedule();
}

// A move is obeyed only when it is fresh after the station stopped the base
// by itself: it must come on a connection accepted after that stop, and not
// within a repeat period of it, when the orders queued meanwhile arrive in
// one burst. A client that still holds its move says it again within that
// period.
StopPolicy::MoveVerdict StopPolicy::judgeMove(quint32 peer, Clock::time_point acceptedAt)
{
    const Clock::time_point now = now_();
    checkAwake(now);
    if (locked_)
        return MoveVerdict::Locked;
    if (stoppedSinceUnlock_ && !stoppedSinceUnlock_->contains(peer))
        return MoveVerdict::AwaitingStop;
    if (oneDriver_ && holder_ && holder_->peer != peer && !holderReleased(now))
        return MoveVerdict::OtherDriver;
    if (freshSince_) {
        if (acceptedAt <= *freshSince_ || now - *freshSince_ < repeatPeriod)
            return MoveVerdict::Stale;
        freshSince_.reset();
    }
    return MoveVerdict::Obey;
}

// The driver who stopped and went quiet, or whose link was lost, lets
// another client take the base.
bool StopPolicy::holderReleased(Clock::time_point now) const
{
    return !holder_ || (holderStopped_ && now - holder_->lastHeard >= driverRelease);
}

void StopPolicy::receivedOrderWritten(quint32 peer, const QString &nickname, std::uint8_t code)
{
    const Clock::time_point now = now_();
    if (code == CodeStop && stoppedSinceUnlock_)
        stoppedSinceUnlock_->insert(peer);
    if (oneDriver_) {
        if (code != CodeStop && holderReleased(now)) {
            holder_ = Driver{peer, nickname, now, now};
            holderStopped_ = false;
        } else if (holder_ && holder_->peer == peer) {
            holder_->lastOrder = holder_->lastHeard = now;
            holderStopped_ = code == CodeStop;
        }
    }
    noteSharedDriving(peer, nickname, now);
    driver_ = Driver{peer, nickname, now, now};
    linkDeadline_.reset();
    if (isMovingCode(code) && linkTimeout_.count() > 0)
        linkDeadline_ = now + linkTimeout_;
    station_.policyChanged();
    schedule();
}

// Orders from two clients within a few seconds of each other: both drive
// the base, which neither operator can see from his own station. Said once,
// until one client has driven alone for that long again.
void StopPolicy::noteSharedDriving(quint32 peer, const QString &nickname, Clock::time_point now)
{
    if (driver_ && driver_->peer != peer)
        otherDriver_ = driver_;
    if (!otherDriver_ || now - otherDriver_->lastOrder >= sharedDriving) {
        otherDriver_.reset();
        sharedDrivingSaid_ = false;
        return;
    }
    if (otherDriver_->peer == peer || std::exchange(sharedDrivingSaid_, true))
        return;
    station_.showMemoLine(QString::fromUtf8("Deux clients commandent la base : %1 (%2), %3 (%4)")
                              .arg(otherDriver_->nickname, ipv4Text(otherDriver_->peer), nickname, ipv4Text(peer)));
}

void StopPolicy::lockOut()
{
    locked_ = true;
    linkDeadline_.reset();
    station_.policyChanged();
}

void StopPolicy::unlock()
{
    locked_ = false;
    stoppedSinceUnlock_.emplace();
    station_.policyChanged();
}

void StopPolicy::poll()
{
    const Clock::time_point now = now_();
    checkAwake(now);
    if (guard_)
        guard_->noteAlive();
    repeatIfDue(now);
    expireLinkIfDue(now);
    schedule();
}

// A station that stood still for the link timeout (stopped, swapped out,
// its thread held) cannot know what its client did meanwhile: the orders
// queued during the stillness are stale. Its guard has stopped the base if
// it could; from now on moves must be fresh again.
void StopPolicy::checkAwake(Clock::time_point now)
{
    const Clock::time_point last = std::exchange(lastAwake_, now);
    if (linkTimeout_.count() == 0 || now - last <= linkTimeout_)
        return;
    const bool guardStopped = guard_ && guard_->takeStopWrittenWhileStill();
    if (!latchedMove() && !guardStopped)
        return;
    logLine("the station stood still for %lld ms with a move latched%s",
            static_cast<long long>(std::chrono::duration_cast<milliseconds>(now - last).count()),
            guardStopped ? "; its guard stopped the base" : "");
    freshSince_ = now;
    linkDeadline_.reset();
    if (guardStopped)
        port_.noteLatchedElsewhere(CodeStop, {OrderSource::StationHung, {}, {}, {}});
    else if (station_.servesClient())
        station_.stopOwnBase({OrderSource::StationHung, {}, {}, {}});
    station_.showMemoLine(QString::fromUtf8(stoodStillLine));
    station_.policyChanged();
}

// A client says the move it holds again, the same command message, as
// long as the operator still holds it: a tick of the last frames saw it
// held, keyboard steering is on and the station still relays. A repeat
// never overlaps another send, whose order it could overtake; after a
// failed send none comes until a tick has seen the order held again.
void StopPolicy::repeatIfDue(Clock::time_point now)
{
    if (!repeatWanted(now) || now - lastSaid_ < repeatPeriod || station_.sendPending())
        return;
    if (const auto failure = station_.repeatMove(station_.lastRelayed()))
        if (!std::exchange(repeatFailing_, true))
            logLine("order not repeated to the server: %s", failure->toUtf8().constData());
}

bool StopPolicy::repeatWanted(Clock::time_point now) const
{
    const std::uint8_t code = station_.lastRelayed();
    return safeStop_ && isMovingCode(code) && lastTick_ && now - *lastTick_ <= heldWindow && heldCode_ == code
           && heldAgainAfterFailure_ && station_.relaysToServer() && station_.keyboardSteering();
}

// While the station serves a client, its base moves only on the client's
// orders: the one that drives it went silent for the timeout.
void StopPolicy::expireLinkIfDue(Clock::time_point now)
{
    if (!linkDeadline_ || now < *linkDeadline_)
        return;
    linkDeadline_.reset();
    if (!station_.servesClient() || !latchedMoveFrom(OrderSource::Relayed))
        return;
    station_.stopOwnBase({OrderSource::LinkWatchdog, {}, {}, {}});
    holder_.reset();
    freshSince_ = now;
    station_.showMemoLine(QString::fromUtf8(linkLostLine));
    station_.policyChanged();
}

void StopPolicy::schedule()
{
    const Clock::time_point now = now_();
    std::optional<Clock::time_point> next;
    const auto consider = [&](Clock::time_point at) { next = next ? std::min(*next, at) : at; };
    if (linkTimeout_.count() > 0)
        consider(now + beatPeriod(linkTimeout_));
    if (linkDeadline_)
        consider(*linkDeadline_);
    // A repeat comes at its period while the move is held; a send in
    // progress, or ticks that no longer show it held, wait for their event.
    if (repeatWanted(now) && !station_.sendPending())
        consider(std::max(lastSaid_ + repeatPeriod, now + milliseconds(1)));
    if (!next) {
        wake_.stop();
        return;
    }
    wake_.start(std::chrono::ceil<milliseconds>(std::max(*next - now, Clock::duration::zero())));
}
