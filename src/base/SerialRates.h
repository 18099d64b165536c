#pragma once

#include <array>
#include <optional>

#include <termios.h>

// The rates a serial line may be opened at, and the termios constant of each.
struct SerialRate {
    unsigned baud;
    speed_t speed;
};

// clang-format off
inline constexpr std::array<SerialRate, 14> serialRates{{
    {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000},
}};
// clang-format on

constexpr std::optional<speed_t> serialRate(unsigned baud)
{
    for (const SerialRate &rate : serialRates)
        if (rate.baud == baud)
            return rate.speed;
    return std::nullopt;
}
