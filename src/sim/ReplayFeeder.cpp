/*
 * A thread, started last in construction so every other member is ready, waits until each code's
 * clock time in vector order and calls play with the lock released, then calls done. The
 * destructor sets stopping_ under the mutex, wakes the thread and joins it; stopping skips the
 * remaining codes and done.
 */
#include "sim/ReplayFeeder.h"

#include <utility>

namespace sim {

ReplayFeeder::ReplayFeeder(std::vector<TimedCode> codes, const SimClock &clock,
                           std::function<void(const TimedCode &)> play, std::function<void()> done)
    : codes_(std::move(codes)), clock_(clock), play_(std::move(play)), done_(std::move(done)),
      thread_([this] { run(); })
{
}

ReplayFeeder::~ReplayFeeder()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ReplayFeeder::run()
{
    for (const TimedCode &code : codes_) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_until(lock, clock_.when(code.at), [this] { return stopping_; }))
            return;
        lock.unlock();
        play_(code);
    }
    done_();
}

} // namespace sim
