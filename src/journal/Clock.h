#pragma once

#include <chrono>
#include <cstdint>

namespace journal {

// When a line happened, by both clocks: the wall clock for the operators,
// the monotonic one (the same in every process of the machine, and never set
// back) to order the station's and its guard's lines and measure the gaps.
struct Stamp {
    std::chrono::system_clock::time_point wall;
    std::int64_t monoMs = 0;
};

// Where the journal reads the time: the tests and the benchmark drive their
// own, so that a second of held key takes no second to test.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Stamp now() = 0;
};

// The machine's clocks (CLOCK_MONOTONIC for monoMs).
Clock &systemClock();

} // namespace journal
