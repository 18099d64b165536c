#pragma once

#include "base/SendToBase.h"

#include <QString>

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
    std::optional<LatchedOrder> order; // none before the first order

    // A client's link to its server.
    struct Link {
        QString server;                    // "host:port"
        std::uint8_t lastRelayed = 0;      // 0: nothing relayed yet
        std::optional<double> roundTripMs; // of the last acknowledged order
        std::optional<Clock::time_point> failingSince;
        bool notAcknowledging = false; // the peer answers, but not with the server's reply
        bool stopOwed = false;         // a stop could not be relayed yet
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
    bool locked = false; // the operator's stop locked the client's moves out

    QString port;      // the port's description ("none", "trace:/tmp/orders")
    QString portNote;  // why there is no port, when the station fell back to none
    QString portFault; // why the port refuses orders
    QString portLost;  // the device that went away, and why: "/dev/ttyUSB0: Input/output error"
    QString listenFault;
    QString journalFault;
};

QString stationTitle(const StationTitleState &state);

// How the operator unlocks the client's moves after a stop: named in the title.
inline constexpr char unlockKeyName[] = "Ctrl+R";
