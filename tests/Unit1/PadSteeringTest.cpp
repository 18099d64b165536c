// Steering the base from this computer with a pad: the codes of the stick
// and the d-pad, the enable button's release, the stop button reaching the
// operator's stop, and a pad that comes and goes, seen in the title and the memo.
#include "Unit1/Form1.h"
#include "Unit1/view/TDXTimer.h"
#include "input/DXInput.h"
#include "input/VirtualPad.h"
#include "tests/support/RecordingPort.h"
#include "tests/support/VirtualJoystick.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A shown station steering its own base, whose pads follow `settings`; the
// ticks are run by hand, and none other runs.
struct PadSteering : testing::Test {
    // Every test is skipped unless noJoystickPresent() holds; the message gives the two reasons.
    void SetUp() override
    {
        if (!noJoystickPresent())
            GTEST_SKIP() << "a joystick is attached to this machine, or SDL has no joysticks";
    }

    // A pad meant to be seen at start is made before this call; take() drops the codes of the
    // connect and keyboard clicks, so tests compare only tick output.
    void startStation(const PadSettings &settings)
    {
        form = std::make_unique<TForm1>(port.base, 0);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->DXTimer->SetEnabled(false);
        form->DXInput->usePads(settings);
        QTest::mouseClick(form->Button1, Qt::LeftButton);
        QTest::mouseClick(form->Button12, Qt::LeftButton);
        port.take();
    }

    // Returns every byte the ticks wrote, in order.
    Bytes ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            form->DXTimerTimer(1);
            // A tick can turn the timer back on, as the lost-surface test shows, so it is switched
            // off after each one.
            form->DXTimer->SetEnabled(false); // no tick of its own while the test waits
        }
        return port.take();
    }

    bool titleSays(const QString &text)
    {
        // Pad changes reach the title through events, so it is polled for up to two seconds.
        return QTest::qWaitFor([&] { return form->windowTitle().contains(text); }, 2000);
    }

    // Members are destroyed in reverse order: the window first, then the pad, and the port
    // outlives both.
    RecordingPort port;
    std::unique_ptr<VirtualPad> pad;
    std::unique_ptr<TForm1> form;
};

TEST_F(PadSteering, TheStickAndTheDpadGiveTheirCodes)
{
    pad = std::make_unique<VirtualPad>();
    startStation({});
    const struct {
        const char *pose;
        int leftX;
        int button;
        std::uint8_t code;
    } cases[] = {
        {"stick left", -32768, SDL_CONTROLLER_BUTTON_INVALID, 7},
        {"centred", 0, SDL_CONTROLLER_BUTTON_INVALID, 9},
        {"d-pad up", 0, SDL_CONTROLLER_BUTTON_DPAD_UP, 5},
        {"d-pad right", 0, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pose);
        // Sets the stick and every button, with only c.button pressed;
        // SDL_CONTROLLER_BUTTON_INVALID equals no b, so all are released.
        pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, c.leftX);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            pad->setButton(b, b == c.button);
        // Two ticks, the same code both times.
        EXPECT_EQ(ticks(2), (Bytes{c.code, c.code}));
    }
}

TEST_F(PadSteering, TheEnableButtonsReleaseStopsAtTheNextTickAndForGood)
{
    pad = std::make_unique<VirtualPad>();
    PadSettings settings;
    settings.enableButton = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    startStation(settings);
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // With an enable button set, a pushed stick gives stop while that button is not held.
    EXPECT_EQ(ticks(2), (Bytes{9, 9})) << "pushed, the enable button not held";
    pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true);
    EXPECT_EQ(ticks(2), (Bytes{7, 7}));
    pad->setButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
    // Three stops after the release, although the stick is still pushed.
    EXPECT_EQ(ticks(3), (Bytes{9, 9, 9})) << "released, the stick still pushed";
}

TEST_F(PadSteering, TheStopButtonsPressReachesTheOperatorsStopOncePerPress)
{
    pad = std::make_unique<VirtualPad>();
    PadSettings settings;
    settings.stopButton = SDL_CONTROLLER_BUTTON_B;
    startStation(settings);
    std::vector<OrderSource> stops;
    // Records only stop codes whose cause is the emergency stop, for as long as `listening` lives.
    const BasePort::Listening listening(port.base, [&](std::uint8_t code, const OrderCause &cause, std::error_code) {
        if (code == 9 && cause.source == OrderSource::EmergencyStop)
            stops.push_back(cause.source);
    });
    // Left held from the keyboard, so the latched stop can be seen holding it back.
    QTest::keyPress(form.get(), Qt::Key_Left);
    ticks(2);
    EXPECT_TRUE(stops.empty());
    pad->setButton(SDL_CONTROLLER_BUTTON_B, true);
    ticks(3);
    // Three ticks with the button held count as one press.
    EXPECT_EQ(stops.size(), 1u) << "one press held over three ticks";
    pad->setButton(SDL_CONTROLLER_BUTTON_B, false);
    ticks(1);
    pad->setButton(SDL_CONTROLLER_BUTTON_B, true);
    ticks(1);
    // Released for a tick, then pressed again: a second stop.
    EXPECT_EQ(stops.size(), 2u);
    // The press latched the stop as Escape does: the held Left moves
    // nothing, nor after Ctrl+R, until it is pressed anew.
    const Bytes whileLatched = ticks(3);
    // No left code while the stop is latched.
    EXPECT_EQ(std::count(whileLatched.begin(), whileLatched.end(), 7), 0);
    // Ctrl+R with Left still held does not let it steer.
    QTest::keyClick(form->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    const Bytes afterReset = ticks(3);
    EXPECT_EQ(std::count(afterReset.begin(), afterReset.end(), 7), 0);
    QTest::keyRelease(form.get(), Qt::Key_Left);
    ticks(1);
    QTest::keyPress(form.get(), Qt::Key_Left);
    // A fresh press of Left steers again.
    EXPECT_EQ(ticks(1), Bytes{7});
    QTest::keyRelease(form.get(), Qt::Key_Left);
}

TEST_F(PadSteering, APadComesGoesAndComesBackAsTheTitleAndTheMemoSay)
{
    PadSettings settings;
    // With hotplug on the station starts with no pad and notices pads that come later.
    settings.hotplug = true;
    startStation(settings);
    EXPECT_EQ(ticks(1), Bytes{9});

    pad = std::make_unique<VirtualPad>(QStringLiteral("Manette A"));
    // One tick with the new pad centred before it is pushed.
    ticks(1);
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(ticks(2), (Bytes{7, 7}));
    EXPECT_TRUE(titleSays(QStringLiteral("manette : Manette A"))) << form->windowTitle().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->Memo1->toPlainText().contains(QString::fromUtf8("Manette branchée : Manette A")); }));

    pad.reset();
    // Pulled out while pushed: stop, not the last direction.
    EXPECT_EQ(ticks(2), (Bytes{9, 9})) << "unplugged while pushed";
    EXPECT_TRUE(titleSays(QString::fromUtf8("manette débranchée"))) << form->windowTitle().toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->Memo1->toPlainText().contains(QString::fromUtf8("Manette débranchée : Manette A")); }));

    pad = std::make_unique<VirtualPad>(QStringLiteral("Manette A"));
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    // Back with the stick pushed still gives stop, until the stick has been seen centred.
    EXPECT_EQ(ticks(3), (Bytes{9, 9, 9})) << "back with the stick still pushed";
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_EQ(ticks(1), Bytes{9});
    pad->setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
    EXPECT_EQ(ticks(1), Bytes{7}) << "seen centred, then pushed";
    EXPECT_TRUE(titleSays(QStringLiteral("manette : Manette A"))) << form->windowTitle().toStdString();
}

} // namespace
