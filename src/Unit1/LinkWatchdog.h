#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

class TForm1;

// The link watchdog. A client relays only changes of order, so its server
// cannot tell an order still held from a client that died, froze or lost
// the network: the base would drive on. The two ends, each off unless asked
// for, keep the wire format as it is.

// Client end: while the station relays a moving order, it says that order
// again, the same command message, at every period. A repeat is no new
// order: it adds no memo line, leaves LastRelayed alone, and a failure goes
// to standard error only.
class OrderRepeater : public QObject {
public:
    static constexpr int periodMs = 200;
    // A period that comes this late follows a freeze, not a busy moment.
    static constexpr int staleAfterMs = 1000;

    explicit OrderRepeater(TForm1 &form);

private:
    void onPeriod();
    void sayAgain(std::uint8_t code);

    TForm1 &form_;
    QTimer timer_;
    QElapsedTimer sinceLastPeriod_;
    bool failing_ = false;   // the last repeat failed: the next failures are not logged again
    bool stopTried_ = false; // a stop was relayed for an order no longer relayed
};

// Server end: a moving order from a client that has been followed by no
// message from any client for the timeout is taken for a lost link: the
// base is stopped and the memo says so.
class LinkTimeout : public QObject {
public:
    LinkTimeout(TForm1 &form, int timeoutMs);

    // Every message from any client, a chat line too, shows that the link lives.
    void heard();

private:
    void expire();

    TForm1 &form_;
    QTimer deadline_;
};
