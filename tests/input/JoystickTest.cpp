// The joystick through a real SDL virtual joystick: the axis rule, the
// buttons, the union with the keyboard, and a joystick that goes away.
#include "input/JoystickAxis.h"
#include "tests/input/InputTestSupport.h"
#include "tests/support/VirtualJoystick.h"

#include <SDL.h>

#include <optional>

namespace {

// Readings are zero up to and including ±16384, then rise linearly to ±1000 at the ends. 24576 is
// half-way from 16384 to 32768 and reads 500, and both 32767 and -32768 reach the full range.
TEST(AxisReading, DeadZoneToHalfWayThenLinearToTheRange)
{
    const struct {
        std::int16_t position;
        int reading;
    } cases[] = {
        {0, 0},       {16384, 0},     {-16384, 0},   {16385, 1},      {-16385, -1},
        {24576, 500}, {-24576, -500}, {32767, 1000}, {-32768, -1000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(axisReading(c.position, DXInputSettings::JoystickX), c.reading) << c.position;
}

struct JoystickTest : testing::Test {
    void SetUp() override
    {
        if (!stick.attached())
            GTEST_SKIP() << "a joystick is attached to this machine, or SDL has no virtual joysticks";
        // The window and its input are made only now, after the check that the joystick exists,
        // which the optional allows.
        front.emplace();
    }

    VirtualJoystick stick;
    std::optional<FrontMainWindow> front; // made once the joystick is there
};

struct PoseCase {
    const char *name;
    VirtualJoystick::Pose pose;
    TDXInputStates held;
};

// Y is negative forward. A direction needs strictly more than half travel, so exactly ±16384 holds
// nothing. Z and the hat hold nothing. Buttons 1 to 32 map onto InputButton1 to InputButton32, and
// 33 maps to none.
const PoseCase poseCases[] = {
    {"centre", {}, {}},
    {"exactly half-way right", {.x = 16384}, {}},
    {"just beyond half-way right", {.x = 16385}, {DirRight}},
    {"full right", {.x = 32767}, {DirRight}},
    {"exactly half-way left", {.x = -16384}, {}},
    {"just beyond half-way left", {.x = -16385}, {DirLeft}},
    {"full left", {.x = -32768}, {DirLeft}},
    {"exactly half-way forward", {.y = -16384}, {}},
    {"just beyond half-way forward", {.y = -16385}, {DirUp}},
    {"full back", {.y = 32767}, {DirDown}},
    {"just beyond half-way back", {.y = 16385}, {DirDown}},
    {"diagonal forward right", {.x = 20000, .y = -20000}, {DirRight, DirUp}},
    {"diagonal back left, full", {.x = -32768, .y = 32767}, {DirLeft, DirDown}},
    {"diagonal, half-way on X only", {.x = 16384, .y = 20000}, {DirDown}},
    {"Z only", {.z = 32767}, {}},
    {"Z only, other stop", {.z = -32768}, {}},
    {"hat only", {.hat = SDL_HAT_LEFTUP}, {}},
    {"button 1", {.button = 1}, {InputButton1}},
    {"button 32", {.button = 32}, {InputButton32}},
    {"button 33", {.button = 33}, {}},
};

TEST_F(JoystickTest, PoseHoldsTheStatesOfTheAxisRuleAndButtons)
{
    for (const PoseCase &c : poseCases) {
        SCOPED_TRACE(c.name);
        stick.set(c.pose);
        EXPECT_EQ(front->update(), c.held);
    }
}

TEST_F(JoystickTest, UnionWithTheKeyboard)
{
    stick.set({.x = 32767, .button = 1});
    QTest::keyPress(&front->window, Qt::Key_Left);
    QTest::keyPress(&front->window, Qt::Key_Z);
    // Opposite directions from stick and keyboard are both reported, not cancelled, and Z adds the
    // same button the stick already holds.
    EXPECT_EQ(front->update(), (TDXInputStates{DirLeft, DirRight, InputButton1}));
}

TEST_F(JoystickTest, NothingWhileAnotherWindowIsInFront)
{
    stick.set({.x = 32767, .button = 1});
    QWidget other;
    bringToFront(other);
    EXPECT_TRUE(front->update().empty());
    bringToFront(front->window);
    // The held pose counts again as soon as the main window is back in front, with no new stick
    // input.
    EXPECT_EQ(front->update(), (TDXInputStates{DirRight, InputButton1}));
}

TEST_F(JoystickTest, AJoystickThatGoesAwayLeavesTheKeyboardAlone)
{
    stick.set({.x = 32767});
    ASSERT_EQ(front->update(), (TDXInputStates{DirRight}));
    stick.detach();
    QTest::keyPress(&front->window, Qt::Key_Up);
    // The stick's push to the right does not linger after detach: both updates give only Up.
    EXPECT_EQ(front->update(), (TDXInputStates{DirUp}));
    EXPECT_EQ(front->update(), (TDXInputStates{DirUp}));
}

// Collects what the direction input writes through Qt's message handler.
struct CapturedMessages {
    CapturedMessages() { previous = qInstallMessageHandler(&record); }
    ~CapturedMessages() { qInstallMessageHandler(previous); }
    // qInstallMessageHandler takes a plain function, so messages go to a static list rather than
    // to the object.
    static void record(QtMsgType, const QMessageLogContext &, const QString &text) { lines << text; }

    static inline QStringList lines;
    QtMessageHandler previous;
};

TEST(NoJoystick, KeyboardAloneAndNothingReportedNorPickedUpLater)
{
    // The hint keeps SDL from installing its own signal handlers when the joystick subsystem
    // starts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    if (SDL_NumJoysticks() != 0)
        GTEST_SKIP() << "a joystick is attached to this machine";
    std::optional<FrontMainWindow> front;
    {
        CapturedMessages messages;
        front.emplace();
        // Only the window's construction is captured: with no joystick present, the input must
        // write no message about it.
        EXPECT_TRUE(CapturedMessages::lines.isEmpty()) << CapturedMessages::lines.join('\n').toStdString();
    }

    VirtualJoystick pluggedInLater;
    ASSERT_TRUE(pluggedInLater.attached());
    pluggedInLater.set({.x = 32767, .button = 1});
    QTest::keyPress(&front->window, Qt::Key_Left);
    // A joystick plugged in after the window was made is not picked up, so its push to the right
    // and its button 1 are both absent.
    EXPECT_EQ(front->update(), (TDXInputStates{DirLeft}));
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
