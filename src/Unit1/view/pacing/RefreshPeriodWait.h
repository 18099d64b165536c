#pragma once

#include "Unit1/view/pacing/VBlankWait.h"

#include <chrono>

// One refresh period of a screen that reports `refreshHz`; one that reports
// none is taken for 60 Hz.
std::chrono::steady_clock::duration refreshPeriod(double refreshHz);

// Stands in for a vertical blank where the platform reports none: sleeps to
// the next multiple of the refresh period, keeping the phase of the previous
// wait, on the monotonic clock.
class RefreshPeriodWait final : public VBlankWait {
public:
    explicit RefreshPeriodWait(double refreshHz);
    void Wait() override;

private:
    std::chrono::steady_clock::duration period_;
    std::chrono::steady_clock::time_point next_;
};
