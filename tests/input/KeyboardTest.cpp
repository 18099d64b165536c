// The keyboard where key state comes from the key events reaching the
// application (Qt's offscreen platform here, Wayland in use): the binding
// table, key combinations, and that sampling takes no key from the window.
#include "tests/input/InputTestSupport.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

namespace {

struct KeyboardTest : testing::Test {
    // Key events go to the chat line, which has focus inside the main window, as typed keys would
    // reach it.
    KeyboardTest() { chat.setFocus(); }

    void press(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyPress(&chat, key, mods); }
    void release(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyRelease(&chat, key, mods); }

    FrontMainWindow front;
    // Declared after front so that the main window already exists as its parent.
    QLineEdit chat{&front.window};
};

struct KeyCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    TDXInputStates held;
};

const Qt::KeyboardModifiers keypadModifier = Qt::KeypadModifier;

// Letters, arrows, and keypad digits with NumLock on or off all bind to the same direction, and
// Shift does not change a binding. Main-row 8, keypad 5, F1, comma, semicolon and A hold nothing.
const KeyCase keyCases[] = {
    {"K", Qt::Key_K, {}, {DirUp}},
    {"shifted K", Qt::Key_K, Qt::ShiftModifier, {DirUp}},
    {"Up arrow", Qt::Key_Up, {}, {DirUp}},
    {"keypad 8, NumLock on", Qt::Key_8, keypadModifier, {DirUp}},
    {"keypad 8, NumLock off", Qt::Key_Up, keypadModifier, {DirUp}},
    {"J", Qt::Key_J, {}, {DirDown}},
    {"Down arrow", Qt::Key_Down, {}, {DirDown}},
    {"keypad 2, NumLock on", Qt::Key_2, keypadModifier, {DirDown}},
    {"keypad 2, NumLock off", Qt::Key_Down, keypadModifier, {DirDown}},
    {"H", Qt::Key_H, {}, {DirLeft}},
    {"Left arrow", Qt::Key_Left, {}, {DirLeft}},
    {"keypad 4, NumLock on", Qt::Key_4, keypadModifier, {DirLeft}},
    {"keypad 4, NumLock off", Qt::Key_Left, keypadModifier, {DirLeft}},
    {"L", Qt::Key_L, {}, {DirRight}},
    {"Right arrow", Qt::Key_Right, {}, {DirRight}},
    {"keypad 6, NumLock on", Qt::Key_6, keypadModifier, {DirRight}},
    {"keypad 6, NumLock off", Qt::Key_Right, keypadModifier, {DirRight}},
    {"Z", Qt::Key_Z, {}, {InputButton1}},
    {"space bar", Qt::Key_Space, {}, {InputButton1}},
    {"X", Qt::Key_X, {}, {InputButton2}},
    {"Return", Qt::Key_Return, {}, {InputButton2}},
    {"keypad Enter", Qt::Key_Enter, keypadModifier, {InputButton2}},
    {"F2", Qt::Key_F2, {}, {InputButton9}},
    {"F1", Qt::Key_F1, {}, {}},
    {"comma", Qt::Key_Comma, {}, {}},
    {"semicolon", Qt::Key_Semicolon, {}, {}},
    {"8 of the main row", Qt::Key_8, {}, {}},
    {"keypad 5, NumLock on", Qt::Key_5, keypadModifier, {}},
    {"keypad 5, NumLock off", Qt::Key_Clear, keypadModifier, {}},
    {"A", Qt::Key_A, {}, {}},
};

TEST_F(KeyboardTest, EachKeyHoldsItsBoundStateWhileDown)
{
    // Each key is released before the next case, so each case starts with no key held.
    for (const KeyCase &c : keyCases) {
        SCOPED_TRACE(c.name);
        press(c.key, c.mods);
        EXPECT_EQ(front.update(), c.held);
        release(c.key, c.mods);
        EXPECT_TRUE(front.update().empty());
    }
}

TEST_F(KeyboardTest, KeysHeldTogetherGiveTheUnionOfTheirStates)
{
    press(Qt::Key_K);
    press(Qt::Key_Up);
    EXPECT_EQ(front.update(), (TDXInputStates{DirUp}));
    release(Qt::Key_K);
    EXPECT_EQ(front.update(), (TDXInputStates{DirUp})) << "Up is still down";
    release(Qt::Key_Up);

    press(Qt::Key_Left);
    press(Qt::Key_Right);
    press(Qt::Key_F2);
    // Left and Right held together are both reported.
    EXPECT_EQ(front.update(), (TDXInputStates{DirLeft, DirRight, InputButton9}));
}

TEST_F(KeyboardTest, AutoRepeatDoesNotReleaseAHeldKey)
{
    press(Qt::Key_Left);
    // The last constructor argument marks these events as auto-repeat, as a held key sends them.
    // Such a release must not end the hold, while the real release at the end does.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(&chat, &repeatRelease);
    EXPECT_EQ(front.update(), (TDXInputStates{DirLeft}));
    QApplication::sendEvent(&chat, &repeatPress);
    release(Qt::Key_Left);
    EXPECT_TRUE(front.update().empty());
}

TEST_F(KeyboardTest, AKeyTappedBetweenUpdatesLeavesNoTrace)
{
    // The first update gives a known sample before the tap.
    front.update();
    press(Qt::Key_Left);
    release(Qt::Key_Left);
    // States are sampled as they stand at the update, so a press and release between two updates
    // show nothing.
    EXPECT_TRUE(front.update().empty());
}

TEST_F(KeyboardTest, KeysStillReachTheChatLine)
{
    press(Qt::Key_K);
    press(Qt::Key_Space);
    EXPECT_EQ(front.update(), (TDXInputStates{DirUp, InputButton1}));
    // Sampling leaves the key events to the widget: the chat line still receives k and a space.
    EXPECT_EQ(chat.text(), QStringLiteral("k "));
}

TEST_F(KeyboardTest, NothingWhileAMessageBoxIsInFrontAndHeldKeysForgottenOnLeaving)
{
    press(Qt::Key_K);
    ASSERT_EQ(front.update(), (TDXInputStates{DirUp}));

    QMessageBox box(QMessageBox::Critical, "basestation", "Erreur", QMessageBox::Ok);
    bringToFront(box);
    EXPECT_TRUE(front.update().empty()) << "K is held";
    QTest::keyPress(&box, Qt::Key_Left);
    EXPECT_TRUE(front.update().empty()) << "K and Left are held";

    // K's release may have gone to another program: it no longer counts.
    // Left was pressed in this program and is still down.
    bringToFront(front.window);
    EXPECT_EQ(front.update(), (TDXInputStates{DirLeft}));
}

} // namespace
