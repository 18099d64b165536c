#pragma once

#include <cstdint>
#include <system_error>

// One byte with one write(2), retried only when a signal cut it short: on a
// non-blocking descriptor it never waits, and a reader that cannot take it
// now is a refusal like any other.
std::error_code writeByte(int fd, std::uint8_t byte);
