#pragma once

#include "sim/MotionModel.h"

#include <chrono>

namespace sim {

// The simulator's time: the monotonic clock (CLOCK_MONOTONIC, as every
// process of the machine reads it) from the simulator's start, running
// `rate` times faster for a replay.
class SimClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit SimClock(double rate = 1, Clock::time_point origin = Clock::now()) : rate_(rate), origin_(origin) {}

    Seconds at(Clock::time_point moment) const { return Seconds(moment - origin_) * rate_; }
    Seconds now() const { return at(Clock::now()); }
    Clock::time_point when(Seconds time) const
    {
        return origin_ + std::chrono::duration_cast<Clock::duration>(time / rate_);
    }
    double rate() const { return rate_; }

private:
    double rate_;
    Clock::time_point origin_;
};

} // namespace sim
