// The frame timer and the view on a real X server: another client taking
// the keyboard focus makes the application inactive, as when the operator
// clicks into another program.

#include "TDXTimer.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Moves the X input focus from a connection of its own, as another program
// or a window manager does; no window means the root window.
void moveFocus(xcb_window_t window = XCB_NONE)
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    if (window == XCB_NONE)
        window = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(other);
    // a round trip: the focus has moved when the server answers
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
}

bool applicationIs(Qt::ApplicationState state)
{
    return QTest::qWaitFor([state] { return QGuiApplication::applicationState() == state; }, 3000);
}

TEST(FrameTimerOnX11, StopsWhileAnotherProgramIsActiveAndResumesAfter)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    TDXTimer timer;
    int ticks = 0;
    timer.OnTimer = [&](int) { ++ticks; };

    window.show();
    window.activateWindow();
    ASSERT_TRUE(applicationIs(Qt::ApplicationActive));
    QTest::qWait(50);
    EXPECT_GT(ticks, 0);

    moveFocus();
    ASSERT_TRUE(applicationIs(Qt::ApplicationInactive));
    const int whileInactive = ticks;
    QTest::qWait(200);
    EXPECT_EQ(ticks, whileInactive);

    moveFocus(xcb_window_t(window.winId()));
    ASSERT_TRUE(applicationIs(Qt::ApplicationActive));
    QTest::qWait(50);
    EXPECT_GT(ticks, whileInactive);
}

} // namespace
