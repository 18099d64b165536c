#pragma once

#include "sim/MotionModel.h"
#include "sim/SimClock.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sim {

// Plays timed codes on the simulator's clock, from a thread of its own as
// the reader would: each at its own time, not at the moment the thread
// woke, so a late wake-up moves nothing.
class ReplayFeeder {
public:
    ReplayFeeder(std::vector<TimedCode> codes, const SimClock &clock, std::function<void(const TimedCode &)> play,
                 std::function<void()> done);
    ~ReplayFeeder();
    ReplayFeeder(const ReplayFeeder &) = delete;
    ReplayFeeder &operator=(const ReplayFeeder &) = delete;

private:
    void run();

    std::vector<TimedCode> codes_;
    const SimClock &clock_;
    std::function<void(const TimedCode &)> play_;
    std::function<void()> done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sim
