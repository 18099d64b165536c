// Steering with a joystick that is pulled out while pushed: from the next
// tick on it holds nothing, so the base gets stop, not the last direction.
#include "Unit1/Form1.h"
#include "Unit1/view/TDXTimer.h"
#include "tests/support/RecordingPort.h"
#include "tests/support/VirtualJoystick.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(JoystickSteering, AJoystickPulledOutWhilePushedGivesStopAtTheNextTick)
{
    VirtualJoystick stick; // attached before the window opens its devices
    if (!stick.attached())
        GTEST_SKIP() << "a joystick is attached to this machine, or SDL has no virtual joysticks";
    RecordingPort port;
    TForm1 form(port.base, 0);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.DXTimer->SetEnabled(false);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QTest::mouseClick(form.Button12, Qt::LeftButton);
    port.take();

    stick.set({.x = 32767});
    form.DXTimerTimer(1);
    form.DXTimerTimer(1);
    EXPECT_EQ(port.take(), (Bytes{8, 8}));
    stick.detach();
    form.DXTimerTimer(1);
    form.DXTimerTimer(1);
    EXPECT_EQ(port.take(), (Bytes{9, 9}));
}

} // namespace
