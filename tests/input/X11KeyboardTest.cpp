// The keyboard on X11, under a private Xvfb: keys are held with xdotool
// through the XTEST extension, and key state is read from the server's key
// map, whichever window took the key press.
#include "tests/input/InputTestSupport.h"

#include <QGuiApplication>
#include <QProcess>

namespace {

bool onX11() { return qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr; }

void xdotool(const QStringList &args)
{
    ASSERT_EQ(QProcess::execute("xdotool", args), 0) << args.join(' ').toStdString();
}

struct X11KeyboardTest : testing::Test {
    void SetUp() override
    {
        if (!onX11())
            GTEST_SKIP() << "no X display";
        front.emplace();
    }
    void TearDown() override
    {
        for (const QString &key : held)
            xdotool({"keyup", key});
    }

    void hold(const QString &key)
    {
        xdotool({"keydown", key});
        held << key;
    }
    void release(const QString &key)
    {
        xdotool({"keyup", key});
        held.removeAll(key);
    }

    std::optional<FrontMainWindow> front;
    QStringList held;
};

struct XKeyCase {
    const char *keysym;
    TDXInputStates held;
};

const XKeyCase xKeyCases[] = {
    {"k", {DirUp}},
    {"Up", {DirUp}},
    {"KP_Up", {DirUp}},
    {"j", {DirDown}},
    {"Down", {DirDown}},
    {"KP_Down", {DirDown}},
    {"h", {DirLeft}},
    {"Left", {DirLeft}},
    {"KP_Left", {DirLeft}},
    {"l", {DirRight}},
    {"Right", {DirRight}},
    {"KP_Right", {DirRight}},
    {"z", {InputButton1}},
    {"space", {InputButton1}},
    {"x", {InputButton2}},
    {"Return", {InputButton2}},
    {"KP_Enter", {InputButton2}},
    {"F2", {InputButton9}},
    {"F1", {}},
    {"comma", {}},
    {"period", {}},
    {"8", {}},
    {"KP_Begin", {}},
};

TEST_F(X11KeyboardTest, EachKeyHoldsItsBoundStateWhileDown)
{
    for (const XKeyCase &c : xKeyCases) {
        SCOPED_TRACE(c.keysym);
        hold(c.keysym);
        EXPECT_EQ(front->update(), c.held);
        release(c.keysym);
        EXPECT_TRUE(front->update().empty());
    }
}

TEST_F(X11KeyboardTest, KeypadDigitsCountWithNumLockOn)
{
    xdotool({"key", "Num_Lock"});
    hold("KP_8");
    hold("KP_6");
    EXPECT_EQ(front->update(), (TDXInputStates{DirUp, DirRight}));
    release("KP_8");
    release("KP_6");
    xdotool({"key", "Num_Lock"});
    EXPECT_TRUE(front->update().empty());
}

TEST_F(X11KeyboardTest, KeysHeldTogetherGiveTheUnionOfTheirStates)
{
    hold("k");
    hold("Up");
    EXPECT_EQ(front->update(), (TDXInputStates{DirUp}));
    release("k");
    EXPECT_EQ(front->update(), (TDXInputStates{DirUp}));
    hold("Left");
    hold("Right");
    EXPECT_EQ(front->update(), (TDXInputStates{DirUp, DirLeft, DirRight}));
}

// Key events could not tell this: the press came before the input existed.
TEST_F(X11KeyboardTest, AKeyDownBeforeTheInputWasMadeCounts)
{
    hold("Left");
    QApplication::processEvents();
    TDXInput madeLater(&front->window);
    madeLater.Update();
    EXPECT_EQ(madeLater.States(), (TDXInputStates{DirLeft}));
}

TEST_F(X11KeyboardTest, AKeyTappedBetweenUpdatesLeavesNoTrace)
{
    front->update();
    xdotool({"key", "Left"});
    EXPECT_TRUE(front->update().empty());
}

TEST_F(X11KeyboardTest, AKeyPressedWhileAnotherWindowIsInFrontCountsOnceBackInFront)
{
    QWidget other;
    bringToFront(other);
    TDXInput inputOfOther(&other);

    hold("Left");
    inputOfOther.Update();
    ASSERT_EQ(inputOfOther.States(), (TDXInputStates{DirLeft})) << "the key is down";
    EXPECT_TRUE(front->update().empty());

    bringToFront(front->window);
    EXPECT_EQ(front->update(), (TDXInputStates{DirLeft}));
}

} // namespace
