#pragma once

#include "base/SendToBase.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <string>

class PortBackend;

// Keeps a port whose device may go away in service, on the user-interface
// thread. It notices a loss (an order refused because the device went away,
// or a hang-up looked for every reopenPeriod), says it once, tries to open
// the device again every reopenPeriod and, once it is back, has the panel's
// state written to it, never the move that was latched when it went. With a
// heartbeat it writes the latched order again at every period, so that a
// firmware with a timeout stops the base when the station dies or stands
// still: a timer of this thread stops with it.
class PortService {
public:
    static constexpr std::chrono::milliseconds reopenPeriod{500};

    struct Hooks {
        // Writes, through the station's one order path, what brings a base
        // that came back to the panel's state without a move.
        std::function<void()> restorePanelState;
        // Writes the latched order again, the same way.
        std::function<void()> repeatLatched;
        // The port was lost, and why ("/dev/ttyUSB0: Input/output error"),
        // or it is back (an empty reason).
        std::function<void(const std::string &reason)> linkChanged;
    };

    // A zero `repeat`: no heartbeat, one byte per order.
    PortService(PortBackend &port, std::chrono::milliseconds repeat, Hooks hooks);
    PortService(const PortService &) = delete;
    PortService &operator=(const PortService &) = delete;

private:
    void noticeLoss();
    void watch();
    void beat();

    PortBackend &port_;
    Hooks hooks_;
    bool lost_ = false;
    QTimer watch_;
    QTimer heartbeat_;
    BaseOrderListening orders_;
};
