#pragma once

#include <cstdint>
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
};

// Thrown while opening a backend named on the command line.
class PortOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
