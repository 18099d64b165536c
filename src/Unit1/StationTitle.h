#pragma once

#include "base/BasePort.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

// What the window's title says, first things first, since a window manager
// cuts a long title at its end: the order the port holds and who gave it
// (and for how long, for a move); then the link, as a client or a server;
// then the port and its faults. One place composes it from this state.
struct StationTitleState {
    using Clock = std::chrono::steady_clock;

    Clock::time_point now;
    bool stopLatched = false;          // the emergency stop holds
    std::optional<LatchedOrder> order; // none before the first order

    // A client's link to its server.
    struct Link {
        QString server;                    // "host:port"
        std::uint8_t lastRelayed = 0;      // 0: nothing relayed yet
        std::optional<double> roundTripMs; // of the last acknowledged order
        std::optional<Clock::time_point> failingSince;
        bool notAcknowledging = false;                 // the peer answers, but not with the server's reply
        QStringList stopsOwed;                         // the servers a stop could not be relayed to yet
        std::optional<Clock::time_point> pendingSince; // a send waits for its reply since then
    };
    std::optional<Link> link;

    // A server's client, the one whose orders the base follows.
    struct Driver {
        QString nickname;
        QString address;
        Clock::time_point lastHeard;
    };
    bool serving = false;
    std::optional<Driver> driver;
    std::optional<Driver> holder; // with one driver at a time, the one who may drive
    bool locked = false;          // the operator's stop locked the client's moves out

    QString pad; // the pad in use, or that it went away; empty: none

    QString port;      // the port's description ("none", "trace:/tmp/orders")
    QString portNote;  // why there is no port, when the station fell back to none
    QString portFault; // why the port refuses orders
    QString portLost;  // the device that went away, and why: "/dev/ttyUSB0: Input/output error"
    QString listenFault;
    QString journalFault;
};

QString stationTitle(const StationTitleState &state);

// How the operator lifts the emergency stop and unlocks the clients' moves:
// named in the title.
inline constexpr char unlockKeyName[] = "Ctrl+R";
