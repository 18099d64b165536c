#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

// Where the bytes ordered for the parallel port's data register go.
// A backend writes each byte at once: no buffering, no read-back, no delay.
class PortBackend {
public:
    virtual ~PortBackend() = default;
    // Puts the byte on D0..D7; returns why the port refused it, or nothing.
    // It never throws and never waits for the device.
    virtual std::error_code write(std::uint8_t byte) = 0;
    // One line for the window title and the logs, e.g. "ppdev:/dev/parport0".
    virtual std::string description() const = 0;
    // Whether the device went away (a cable pulled): its orders are lost
    // until reopen() takes it again. A port that cannot go away never is.
    virtual bool lost() { return false; }
    // After a loss: opens the device again; false while it is not back.
    virtual bool reopen() { return false; }
    // The device's name and why it went: "/dev/ttyUSB0: Input/output error".
    virtual std::string lossReason() const { return {}; }
};

// The answer of a lost port to every order until it is reopened: the one
// who watches the port tells the loss and the return, once each, so this
// is no refusal to log at every order.
const std::error_category &portLostCategory();
std::error_code portLostError();

// Thrown while opening a backend named on the command line.
class PortOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PortOpenResult {
    std::unique_ptr<PortBackend> port;
    std::string warning; // non-empty when `auto` fell back to the virtual port
    // How often the latched order is written again; zero: once per order.
    std::chrono::milliseconds repeat{0};
};

// SPEC is one of auto, none, io:ADDRESS, ppdev:DEVICE, serial:PATH[,BAUD][,OPTION...],
// trace:PATH, sim[:ARGS].
// Throws PortOpenError for a malformed SPEC or one that cannot be opened.
PortOpenResult openPort(const std::string &spec);
