#pragma once

#include <chrono>
#include <optional>
#include <string>

// How a serial line is to be opened, from the text after "serial:" in
// --port: PATH[,BAUD][,OPTION...], the options being rtscts, noreset and
// repeat=MS.
struct SerialSettings {
    std::string path;
    unsigned baud = 9600;
    bool rtsCts = false;  // hardware flow control; none unless asked
    bool noReset = false; // DTR low, no hang-up on close: for boards that reset on DTR
    // The latched order written again this often; none: one byte per order.
    std::optional<std::chrono::milliseconds> repeat;
};

// The heartbeat's bounds: fast enough for a firmware's timeout of a few
// periods, slow enough for the slowest rate the table offers.
inline constexpr std::chrono::milliseconds shortestRepeat{20};
inline constexpr std::chrono::milliseconds longestRepeat{1000};

// Throws PortOpenError for an empty path, a rate the table does not hold,
// an unknown option or a repeat out of bounds.
SerialSettings parseSerialSpec(const std::string &text);
