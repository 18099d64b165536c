// The frame timer on the offscreen platform, where showing a window makes
// the application active. Losing the activation needs a real window system:
// ViewActivationTest runs under Xvfb.

#include "TDXTimer.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Every tick of the timer goes through the one OnTimer set here. It counts the tick, records its
// lag in firing order, then runs onTick if a test has set one.
class FrameTimer : public testing::Test {
protected:
    FrameTimer()
    {
        timer.OnTimer = [this](int lag) {
            ++ticks;
            lags.push_back(lag);
            if (onTick)
                onTick();
        };
    }

    // Each test calls this first, because the ticks it measures depend on the application being
    // active.
    void activate()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }

    // Ticks are counted while qWait runs the event loop for the given time. The result is only the
    // ticks gained over that time.
    int ticksDuring(int ms)
    {
        const int before = ticks;
        QTest::qWait(ms);
        return ticks - before;
    }

    QWidget window;
    TDXTimer timer;
    int ticks = 0;
    std::vector<int> lags;
    std::function<void()> onTick;
};

TEST_F(FrameTimer, StandsStillInANestedLoopAndGoesOnAfterIt)
{
    activate();
    int duringNested = -1;
    QEventLoop outer;
    // At 30 ms the nested loop runs for 100 ms and must gain no ticks. The outer loop then runs 50
    // ms more, in which ticks must resume.
    QTimer::singleShot(30, [&] {
        const int before = ticks;
        QEventLoop nested; // a message box, a waiting send
        QTimer::singleShot(100, &nested, &QEventLoop::quit);
        nested.exec();
        duringNested = ticks - before;
        QTimer::singleShot(50, &outer, &QEventLoop::quit);
    });
    const int beforeAll = ticks;
    outer.exec();
    EXPECT_EQ(duringNested, 0);
    EXPECT_GT(ticks - beforeAll, 0);
    EXPECT_GT(ticksDuring(30), 0);
}

TEST_F(FrameTimer, APausedTickIsNotEnteredAgainWhileItDispatchesEvents)
{
    activate();
    int depth = 0, deepest = 0;
    // The tick disables the timer before dispatching events and re-enables it afterwards. A
    // deepest count of 1 shows that no tick started inside another.
    onTick = [&] {
        timer.SetEnabled(false);
        deepest = std::max(deepest, ++depth);
        QTest::qWait(5); // dispatches events on the same loop level
        --depth;
        timer.SetEnabled(true);
    };
    EXPECT_GT(ticksDuring(60), 1);
    EXPECT_EQ(deepest, 1);

    onTick = nullptr;
    // Disabling alone, with no tick in progress, must stop every tick for the 50 ms.
    timer.SetEnabled(false);
    EXPECT_EQ(ticksDuring(50), 0);
    timer.SetEnabled(true);
    EXPECT_GT(ticksDuring(30), 0);
}

TEST_F(FrameTimer, LagCountIsTheTimeSinceTheLastFiringOrResumeAndAtLeastOne)
{
    activate();
    bool first = true;
    // Only the first tick sleeps 40 ms. The next lag is at least 40, which shows the lag is
    // measured from the slow tick's firing, not from its end.
    onTick = [&] {
        if (std::exchange(first, false))
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    };
    ticksDuring(100);
    ASSERT_GE(lags.size(), 3u);
    EXPECT_GE(lags[1], 40) << "measured from the firing of the slow tick";
    // No lag may be 0, even between ticks that follow each other closely.
    EXPECT_EQ(std::count_if(lags.begin(), lags.end(), [](int lag) { return lag < 1; }), 0);

    lags.clear();
    first = true;
    onTick = [&] {
        if (!std::exchange(first, false))
            return;
        // Here the 40 ms sleep happens while the timer is disabled. Re-enabling restarts the
        // measurement, so the next lag stays below 40.
        timer.SetEnabled(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        timer.SetEnabled(true);
    };
    ticksDuring(100);
    ASSERT_GE(lags.size(), 2u);
    EXPECT_LT(lags[1], 40) << "resuming restarts the measurement";
}

} // namespace
