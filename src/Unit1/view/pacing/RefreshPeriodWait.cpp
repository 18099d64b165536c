/*
 * Turns a refresh rate into a period and sleeps in a nested event loop up to the next period
 * boundary, keeping the phase set at construction.
 */
#include "Unit1/view/pacing/RefreshPeriodWait.h"

#include <QEventLoop>
#include <QTimer>

namespace {
constexpr double fallbackRefreshHz = 60.0;
}

std::chrono::steady_clock::duration refreshPeriod(double refreshHz)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / (refreshHz > 0 ? refreshHz : fallbackRefreshHz)));
}

RefreshPeriodWait::RefreshPeriodWait(double refreshHz)
    : period_(refreshPeriod(refreshHz)), next_(std::chrono::steady_clock::now())
{
}

void RefreshPeriodWait::Wait()
{
    const auto now = std::chrono::steady_clock::now();
    // a late caller skips the periods it missed instead of racing to catch up
    next_ += period_ * ((now - next_) / period_ + 1);
    QEventLoop loop;
    QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(next_ - now), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}
