/*
 * Gives the process-wide clock: the wall time from system_clock and milliseconds from
 * CLOCK_MONOTONIC, truncated, so 5 s and 999999999 ns give 5999.
 */
#include "journal/Clock.h"

#include <time.h>

namespace journal {

namespace {

class SystemClock final : public Clock {
public:
    Stamp now() override
    {
        timespec mono{};
        ::clock_gettime(CLOCK_MONOTONIC, &mono);
        return {std::chrono::system_clock::now(), std::int64_t(mono.tv_sec) * 1000 + mono.tv_nsec / 1000000};
    }
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace journal
