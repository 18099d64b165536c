// The vertical-blank wait on a real X server: Xvfb runs a 60 Hz blank clock
// of its own behind the Present extension.

#include "Unit1/view/TDXDraw.h"
#include "Unit1/view/TDXImageList.h"
#include "Unit1/view/pacing/PresentWait.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <vector>

namespace {

class ViewOnX11 : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(view.CanDraw());
    }

    TDXDraw view;
    TDXImageList images{&view};
};

TEST_F(ViewOnX11, WaitsOnTheDisplaysOwnVerticalBlank)
{
    EXPECT_NE(dynamic_cast<PresentWait *>(makeVBlankWait(view).get()), nullptr);
}

// A presentation returns at the next blank of the server's clock: a loop
// that keeps up presents one frame per period, and never more. On a loaded
// machine some frames come late, but hardly all of them; a wait that never
// hears from the server and falls back on its timeout makes every frame
// late, a missing wait makes them come too soon.
TEST_F(ViewOnX11, EachPresentationWaitsForTheNextBlank)
{
    constexpr int frames = 30;
    const double refreshHz = view.screen()->refreshRate();
    ASSERT_GT(refreshHz, 0);
    const double periodMs = 1000 / refreshHz;
    view.Flip(); // starts the count at a blank
    std::vector<double> intervalsMs;
    auto last = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        view.Fill(0);
        images.Item(0).Draw(view.Surface(), 149, 240, 0);
        view.Flip();
        const auto now = std::chrono::steady_clock::now();
        intervalsMs.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    EXPECT_GE(std::accumulate(intervalsMs.begin(), intervalsMs.end(), 0.0), (frames - 1) * periodMs);
    EXPECT_LT(*std::min_element(intervalsMs.begin(), intervalsMs.end()), 3 * periodMs) << "even the fastest frame";
}

} // namespace
