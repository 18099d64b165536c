// The frame timer on the offscreen platform, where showing a window makes
// the application active. Losing the activation needs a real window system:
// ViewActivationTest runs under Xvfb.

#include "Unit1/view/TDXTimer.h"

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

    void activate()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    }

    // True once `count` more ticks have come; false after two seconds.
    bool ticksAgain(int count = 1)
    {
        const int until = ticks + count;
        return QTest::qWaitFor([&] { return ticks >= until; }, 2000);
    }

    // The ticks that come in `ms`, for a time in which none may come.
    int ticksDuring(int ms)
    {
        const int before = ticks;
        QTest::qWait(ms);
        return ticks - before;
    }

    bool lagsCounted(std::size_t count)
    {
        return QTest::qWaitFor([&] { return lags.size() >= count; }, 2000);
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
    bool tickedAfterNested = false;
    QEventLoop outer;
    QTimer::singleShot(30, [&] {
        const int before = ticks;
        QEventLoop nested;                                   // a message box, a waiting send
        QTimer::singleShot(100, &nested, &QEventLoop::quit); // a time in which no tick may come
        nested.exec();
        duringNested = ticks - before;
        onTick = [&] {
            tickedAfterNested = true;
            outer.quit();
        };
    });
    QTimer::singleShot(5000, &outer, &QEventLoop::quit); // only when ticks never come back
    outer.exec();
    onTick = nullptr;
    EXPECT_EQ(duringNested, 0);
    EXPECT_TRUE(tickedAfterNested) << "the outer loop ticks again";
    EXPECT_TRUE(ticksAgain());
}

TEST_F(FrameTimer, APausedTickIsNotEnteredAgainWhileItDispatchesEvents)
{
    activate();
    int depth = 0, deepest = 0;
    onTick = [&] {
        timer.SetEnabled(false);
        deepest = std::max(deepest, ++depth);
        QTest::qWait(5); // dispatches events on the same loop level
        --depth;
        timer.SetEnabled(true);
    };
    EXPECT_TRUE(ticksAgain(2));
    EXPECT_EQ(deepest, 1);

    onTick = nullptr;
    timer.SetEnabled(false);
    EXPECT_EQ(ticksDuring(50), 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(ticksAgain());
}

TEST_F(FrameTimer, LagCountIsTheTimeSinceTheLastFiringOrResumeAndAtLeastOne)
{
    activate();
    bool first = true;
    onTick = [&] {
        if (std::exchange(first, false))
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
    };
    ASSERT_TRUE(lagsCounted(3));
    EXPECT_GE(lags[1], 40) << "measured from the firing of the slow tick";
    EXPECT_EQ(std::count_if(lags.begin(), lags.end(), [](int lag) { return lag < 1; }), 0);

    lags.clear();
    first = true;
    onTick = [&] {
        if (!std::exchange(first, false))
            return;
        timer.SetEnabled(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        timer.SetEnabled(true);
    };
    ASSERT_TRUE(lagsCounted(2));
    EXPECT_LT(lags[1], 40) << "resuming restarts the measurement";
}

} // namespace
