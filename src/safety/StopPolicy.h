#pragma once

#include "base/OrderCause.h"

#include <QSet>

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// Decides every stop the station makes by itself, and which received moves
// it may still obey. A base latches its last order, so a move outlives
// whoever gave it: an operator who switched to another program, a client
// that froze or lost the network, a station that stood still. The policy is
// told what happens (ticks, relays, messages heard, the panel changing, the
// application left) and acts through the few named methods of its Station.
//
// With nothing switched on it does nothing, as the panel has always done:
// the safe stop (`--safe-stop`) covers a station's own operator, the link
// timeout (`--link-timeout`) a server's client; the operator's lock-out
// holds in every case.
class BasePort;
class StopGuard;

class StopPolicy : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // A client says a held move again at this period, so that its server
    // can tell an order still held from a client that went silent.
    static constexpr std::chrono::milliseconds repeatPeriod{200};
    // A tick no older than this shows what the operator holds now.
    static constexpr std::chrono::milliseconds heldWindow{100};
    // Two clients whose orders come within this time both drive the base.
    static constexpr std::chrono::seconds sharedDriving{5};
    // With one driver at a time, the driver who stopped lets another drive
    // once it has been silent this long.
    static constexpr std::chrono::seconds driverRelease{2};

    // What the policy reads of the station's panel and asks of it.
    class Station {
    public:
        virtual bool steersOwnBase() const = 0; // connected, computer mode
        virtual bool relaysToServer() const = 0;
        virtual bool servesClient() const = 0;
        virtual bool keyboardSteering() const = 0;
        virtual std::uint8_t lastRelayed() const = 0;
        virtual bool sendPending() const = 0;
        // A server may be moving on this client's order: a move went to it
        // and it has not acknowledged a stop since (its reply lost, or given
        // up for a stop that failed, the move may have reached it).
        virtual bool relayedMoveMayStand() const = 0;
        // Writes stop to this station's own port.
        virtual void stopOwnBase(const OrderCause &cause) = 0;
        // The station's own sends, without an error box: a stop to every
        // server that may be moving, and the held move said again. The
        // error's text when one failed.
        virtual std::optional<QString> relayStop(const OrderCause &cause) = 0;
        virtual std::optional<QString> repeatMove(std::uint8_t code) = 0;
        // A line in the chat memo, in order with the others.
        virtual void showMemoLine(const QString &line) = 0;
        // The policy's state changed what the title says.
        virtual void policyChanged() = 0;

    protected:
        ~Station() = default;
    };

    StopPolicy(Station &station, BasePort &port, Now now = Clock::now, QObject *parent = nullptr);

    // The guard process, when the station has one; not owned.
    void setGuard(StopGuard *guard);

    void setSafeStop(bool on);
    bool safeStop() const { return safeStop_; }
    // Zero: no link timeout, and no watch on the station's own standing still.
    void setLinkTimeout(std::chrono::milliseconds timeout);

    // The client branch of a tick ran with this code held (9: nothing).
    void tickSteered(std::uint8_t heldCode);
    // A relay to the server ended, whoever asked for it.
    void noteRelay(std::uint8_t code, bool succeeded);
    // A handler of the panel ran: connection, mode, role or keyboard steering may have changed.
    void panelChanged();
    void applicationDeactivated();
    void windowClosing();

    // Server side. A message from a client, of any kind.
    void heard(quint32 peer);
    // One client drives at a time: the first whose move is obeyed, until it
    // stops and stays silent for driverRelease, or its link times out.
    void setOneDriver(bool on) { oneDriver_ = on; }
    bool oneDriver() const { return oneDriver_; }
    // Whether an order that sets the base going (a move, the autonomous
    // mode), received now from `peer` on a connection accepted at
    // `acceptedAt`, may be written to the port (a stop always may).
    enum class MoveVerdict { Obey, Locked, AwaitingStop, OtherDriver, Stale };
    MoveVerdict judgeMove(quint32 peer, Clock::time_point acceptedAt);
    // A received order was written to the port.
    void receivedOrderWritten(quint32 peer, const QString &nickname, std::uint8_t code);

    // The operator's stop locks the client's moves out until lifted; once
    // lifted, a client's moves are obeyed only after a stop of its own, so
    // that repeats of a move held through the lock do not start the base.
    void lockOut();
    void unlock();
    bool locked() const { return locked_; }

    // For the title: whose order the base follows as a server, and when he
    // was last heard; whether a stop is still owed to the server.
    struct Driver {
        quint32 peer;
        QString nickname;
        Clock::time_point lastOrder;
        Clock::time_point lastHeard;
    };
    const std::optional<Driver> &driver() const { return driver_; }
    // The one client that may drive, with one driver at a time.
    const std::optional<Driver> &holder() const { return holder_; }

    // Decides what is due now; the policy's timers call it, tests too, after
    // moving their clock.
    void poll();

private:
    struct Attendance {
        bool relaying = false;
        bool keyboardSteering = false;
        bool steeringOwnBase = false;
    };
    Attendance attendance() const;
    void checkAwake(Clock::time_point now);
    void repeatIfDue(Clock::time_point now);
    void expireLinkIfDue(Clock::time_point now);
    void watchStillness();
    bool repeatWanted(Clock::time_point now) const;
    void stopRelayedMove(const char *why);
    void stopOwnMove(const char *why);
    void schedule();
    bool holderReleased(Clock::time_point now) const;
    bool latchedMoveFrom(OrderSource source) const;
    bool latchedMove() const;
    void noteSharedDriving(quint32 peer, const QString &nickname, Clock::time_point now);

    Station &station_;
    BasePort &port_;
    StopGuard *guard_ = nullptr;
    Now now_;
    bool safeStop_ = false;
    std::chrono::milliseconds linkTimeout_{0};
    bool locked_ = false;

    // Client side.
    Attendance attended_;
    std::uint8_t heldCode_ = 0;
    std::optional<Clock::time_point> lastTick_;
    Clock::time_point lastSaid_{}; // the held order last reached the server
    bool heldAgainAfterFailure_ = true;
    bool repeatFailing_ = false; // its failure has been logged

    // Server side.
    std::optional<Driver> driver_;
    std::optional<Clock::time_point> linkDeadline_;
    std::optional<Driver> otherDriver_; // the last one before the driver, while recent
    bool sharedDrivingSaid_ = false;
    bool oneDriver_ = false;
    std::optional<Driver> holder_;
    bool holderStopped_ = false; // its last order was a stop
    // After the lock is lifted, the clients that sent a stop since.
    std::optional<QSet<quint32>> stoppedSinceUnlock_;
    // After a stop for a lost link or a station that stood still, moves
    // count only once they are fresh: see judgeMove.
    std::optional<Clock::time_point> freshSince_;

    // The station itself.
    Clock::time_point lastAwake_;
    QTimer wake_;
};
