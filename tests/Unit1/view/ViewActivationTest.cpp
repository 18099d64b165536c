// The frame timer and the view on a real X server: another client taking
// the keyboard focus makes the application inactive, as when the operator
// clicks into another program.

#include "Unit1/view/TDXTimer.h"
#include "tests/support/X11Focus.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(FrameTimerOnX11, StopsWhileAnotherProgramIsActiveAndResumesAfter)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    TDXTimer timer;
    int ticks = 0;
    timer.OnTimer = [&](int) { ++ticks; };

    window.show();
    window.activateWindow();
    ASSERT_TRUE(applicationBecomes(Qt::ApplicationActive));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0; }, 2000));

    moveX11Focus();
    ASSERT_TRUE(applicationBecomes(Qt::ApplicationInactive));
    const int whileInactive = ticks;
    QTest::qWait(200); // time for ticks, if they went on
    EXPECT_EQ(ticks, whileInactive);

    moveX11Focus(&window);
    ASSERT_TRUE(applicationBecomes(Qt::ApplicationActive));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > whileInactive; }, 2000));
}

} // namespace
