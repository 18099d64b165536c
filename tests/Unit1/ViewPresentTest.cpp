// The vertical-blank wait on a real X server: Xvfb runs a 60 Hz blank clock
// of its own behind the Present extension.

#include "PresentWait.h"
#include "TDXDraw.h"
#include "TDXImageList.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

// Each test starts from a view that is shown, exposed and able to draw on the xcb platform; the
// image list is built on the view, so it is declared after it.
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
    // The wait is checked through the object makeVBlankWait returns, and that object lives only
    // until the end of this expression.
    EXPECT_NE(dynamic_cast<PresentWait *>(makeVBlankWait(view).get()), nullptr);
}

TEST_F(ViewOnX11, EachPresentationWaitsForTheNextBlank)
{
    constexpr int frames = 30;
    // The rate comes from the screen rather than a fixed number; the check below it guards the
    // division in the final bound.
    const double refreshHz = view.screen()->refreshRate();
    ASSERT_GT(refreshHz, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        view.Fill(0);
        images.Item(0).Draw(view.Surface(), 149, 240, 0);
        view.Flip();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // At 60 Hz, 30 flips must take at least 29/60 ≈ 0.483 s. Only frames − 1 intervals are counted
    // because the first flip may meet a blank almost at once.
    EXPECT_GE(spent.count(), (frames - 1) / refreshHz);
}

} // namespace
