#pragma once

#include "base/PortBackend.h"
#include "posix/FdHandle.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

// With the safe stop on, a small guard process outlives the station: when
// the station ends in any way while its base has a moving order latched
// (the display lost and the toolkit calling exit or _exit, a crash, a kill),
// the guard writes stop to the port and, for a client, relays one stop to
// its server. A process of its own because the toolkit may end this one
// without running any of its code, atexit handlers included. It acts only
// after the station's end and does nothing when no moving order is left.
class StopGuard {
public:
    // Forks the guard; call it before any thread starts. Null, with a line
    // on standard error, when the guard cannot be started. The guard appends
    // a line for each stop it writes to the journal open on `journalFd`, if any.
    static std::unique_ptr<StopGuard> start(PortBackend &port, int journalFd = -1);
    ~StopGuard();
    StopGuard(const StopGuard &) = delete;
    StopGuard &operator=(const StopGuard &) = delete;

    // The port to write the orders to: it writes through to the station's
    // port and keeps the guard's record of the order latched.
    PortBackend &port();

    struct Record;

private:
    class RecordingPort;
    StopGuard(PortBackend &port, Record *record, FdHandle lifeline);

    std::unique_ptr<RecordingPort> port_;
    Record *record_;
    FdHandle lifeline_; // the guard sees its end of this pipe close when the station ends
};

// Keeps what a client relayed last for the guard, if there is one: a moving
// order arms the guard's relay of a stop to that server as it goes out, any
// other disarms it once the server has acknowledged it.
void noteRelayedOrder(std::uint8_t code, const QString &host, quint16 serverPort, const QString &fromName);

// The guard also watches the station itself while `limit` is above zero:
// when the station has not said it is alive for that long while a moving
// order is latched, the guard writes stop to the port. A station that stood
// still (stopped by a signal, its thread held) gives no other sign.
void watchStationStandingStill(std::chrono::milliseconds limit);
// The station's port went away: the guard closes its copy of the device
// too, and opens the device again for its stop if it must write one.
void notePortLost();
// The station's heartbeat; a few times within the limit.
void noteStationAlive();
// Whether the guard stopped the base while the station stood still, since
// the last call.
bool takeStopWrittenWhileStill();
