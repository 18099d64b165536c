#pragma once

#include "base/OrderCause.h"
#include "net/StopCourier.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TNMMsg;
namespace journal {
class Journal;
}

// Everything a client does to get an order to a server: what is sent and
// when, to which servers, the stops owed and their tries, the link's state
// the title reads, and the journal's line of each relay. A base latches its
// last order, so a move outlives the send that carried it: every server a
// move went to is owed a stop until it acknowledges one, whatever the
// network panel names by then.
class OrderRelay : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    struct Server {
        QString host;
        quint16 port = 0;
        QString fromName;
        bool sameAs(const Server &other) const { return host == other.host && port == other.port; }
        QString name() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
    };

    // Who asked for a send: the operator's failures are the error box's
    // (the caller's exception), the station's own are said once in the memo
    // and the title, never one box per try.
    enum class Asker { Operator, Station };
    enum class Outcome {
        Sent,      // acknowledged by every server it went to
        Unchanged, // nothing to send: the server has this order already
        Failed,    // `failure` says why; owed stops stay owed
        Abandoned, // given up for a stop that went out in its place
        Refused,   // a move while the emergency stop holds
        Underway,  // stops on their way to servers other than the panel's
    };
    struct Result {
        Outcome outcome = Outcome::Sent;
        QString failure;
    };

    // The link to the network panel's server, as the title shows it.
    struct Link {
        std::optional<double> roundTripMs; // of the last acknowledged message
        std::optional<Clock::time_point> failingSince;
        bool notAcknowledging = false; // the peer answers, but not with a station's reply
    };

    // What the relay is told of the station around it.
    struct Hooks {
        std::function<Server()> panelServer;                          // the network panel's now
        std::function<void(const std::vector<Server> &)> owedChanged; // for the stop guard
        std::function<void(const QString &)> memoLine;
        // A message that went out by another way than the message client,
        // echoed as its own are.
        std::function<void(const QString &fromName, const QString &text)> echo;
        std::function<void()> changed; // what the title shows changed
        // An order's relay to a server ended, acknowledged or not.
        std::function<void(std::uint8_t code, bool acknowledged)> ended;
    };

    // `lastRelayed` is the station's LastRelayed: the last code the panel's
    // server acknowledged.
    OrderRelay(TNMMsg &client, std::uint8_t &lastRelayed, Hooks hooks, QObject *parent = nullptr);

    void setJournal(journal::Journal *journal) { journal_ = journal; }
    // With it, a stop that could not be relayed is tried again, with a
    // bounded back-off, until its server acknowledges it. Without it only
    // the emergency stop's are.
    void setRetryStops(bool on) { retryStops_ = on; }
    // While it holds, no move is relayed; stops always are.
    void setMotionBlocked(bool blocked) { motionBlocked_ = blocked; }

    // Relays one order. Only changes travel, but a stop goes out whenever a
    // move may stand on a server (to every such server) or a send is
    // pending (which it abandons). Throws nothing.
    Result relay(std::uint8_t code, const OrderCause &cause, Asker asker);
    // The emergency stop: to every server owed a stop and to the panel's,
    // even after a stop relayed last, tried until acknowledged.
    Result emergencyStop(const OrderCause &cause);
    // A held move said again to the panel's server, whatever LastRelayed.
    Result repeat(std::uint8_t code);
    // A chat line; its reply, or the failure. A chat line given up for a
    // stop is said as not sent in the memo.
    Result sendChat(const QString &text, QByteArray *reply = nullptr);

    // A server may be moving on this station's order: a move went to it
    // and it has not acknowledged a stop since.
    bool moveMayStand() const { return !owed_.empty(); }
    // The servers whose stop could not be relayed yet.
    QStringList stopsOwed() const;
    const Link &link() const { return link_; }
    // Since when the send in progress waits; none when idle.
    std::optional<Clock::time_point> pendingSince() const { return pendingSince_; }
    bool busy() const;
    // Whether the message client's failure lines ("NMMsg: ...") go to the
    // memo for the send in progress: always for the operator's sends, once
    // per failing run for the station's own.
    bool saysFailureLines() const { return asker_ == Asker::Operator || !stationFailureSaid_; }

    // Back-off of an owed stop's tries: first after this, doubled each time,
    // never above the last; counted from the start of the try that failed, so
    // that one given up after its bound is followed at once, not a back-off
    // later.
    static constexpr std::chrono::milliseconds firstRetry{200};
    static constexpr std::chrono::milliseconds longestRetry{1000};
    // The bound on a stop carried beside the message client, when that has none.
    static constexpr std::chrono::milliseconds courierBound{3000};

private:
    struct Owed {
        Server server;
        bool stopWanted = false;   // a stop was asked for and not yet acknowledged
        bool stopInFlight = false; // one is on its way
        StopCourier::Ticket stopOnItsWay;
        bool urgent = false;       // the emergency stop's: tried with or without setRetryStops
        Clock::time_point triedAt; // when the last stop to it set out
    };

    Result relayStop(const OrderCause &cause, Asker asker, bool evenAfterStop);
    bool carryStop(const Server &to, const OrderCause &cause);
    Result sendOrder(const Server &to, std::uint8_t code, const OrderCause &cause, Asker asker);
    Result send(const Server &to, const QString &text, Asker asker, QByteArray *reply);
    Owed *owedTo(const Server &server);
    void owe(const Server &server);
    void acknowledged(const Server &server, std::uint8_t code);
    void stopFailed(const Server &server);
    Result failed(const Server &to, Asker asker, const QString &failure);
    void tellOwed() const;
    void noteOutcome(const Server &to, const QByteArray *reply, double roundTripMs);
    void journal(const Server &to, std::uint8_t code, const OrderCause &cause, const Result &result) const;
    void scheduleRetry(Clock::duration spent = {});
    void retryOwedStops();
    bool retries(const Owed &owed) const
    {
        return owed.stopWanted && !owed.stopInFlight && (retryStops_ || owed.urgent);
    }

    TNMMsg &client_;
    std::uint8_t &lastRelayed_;
    Hooks hooks_;
    journal::Journal *journal_ = nullptr;
    bool retryStops_ = false;
    bool motionBlocked_ = false;
    std::vector<Owed> owed_;
    Link link_;
    double lastRoundTripMs_ = 0;
    std::optional<Clock::time_point> pendingSince_;
    Asker asker_ = Asker::Operator;
    bool stationFailureSaid_ = false;
    std::chrono::milliseconds nextRetryIn_ = firstRetry;
    QTimer retry_;
    StopCourier courier_{this};
};
