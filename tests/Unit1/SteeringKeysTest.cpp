// Steering keys with keyboard steering on: they steer the base and act on no
// panel control, whichever control holds the focus; the edits still get them.
#include "Unit1/view/TDXTimer.h"
#include "tests/Unit1/FormFixture.h"

#include <QLineEdit>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct KeyCase {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

const KeyCase directionKeys[] = {
    {"Up", Qt::Key_Up, Qt::NoModifier},
    {"Down", Qt::Key_Down, Qt::NoModifier},
    {"Left", Qt::Key_Left, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},
    {"keypad 8", Qt::Key_Up, Qt::KeypadModifier},
    {"keypad 2 with NumLock", Qt::Key_2, Qt::KeypadModifier},
    {"K", Qt::Key_K, Qt::NoModifier},
    {"J", Qt::Key_J, Qt::NoModifier},
    {"H", Qt::Key_H, Qt::NoModifier},
    {"L", Qt::Key_L, Qt::NoModifier},
};

class SteeringKeys : public FormFixture {
protected:
    // Connected, network mode once (so that the network panel takes input),
    // back in computer mode, keyboard steering on.
    void steerWithTheKeyboard()
    {
        connectBase();
        click(form->RadioButton5);
        click(form->RadioButton4);
        click(form->Button12);
        form->DXTimer->SetEnabled(false);
        port.take();
    }

    void tick() { form->DXTimerTimer(1); }

    static bool holds(const Bytes &bytes, std::uint8_t code)
    {
        return std::find(bytes.begin(), bytes.end(), code) != bytes.end();
    }
};

TEST_F(SteeringKeys, ADirectionKeyOnAFocusedButtonChangesNoCheckAndKeepsTheFocus)
{
    steerWithTheKeyboard();
    QAbstractButton *const focused[] = {form->RadioButton3, form->RadioButton4, form->RadioButton5, form->RadioButton1,
                                        form->Button6,      form->Button3,      form->Button11,     form->Button4};
    for (QAbstractButton *control : focused) {
        for (const KeyCase &k : directionKeys) {
            SCOPED_TRACE(control->objectName().toStdString() + ", " + k.name);
            control->setFocus();
            ASSERT_TRUE(control->hasFocus());
            QTest::keyPress(control, k.key, k.modifiers);
            QTest::keyRelease(control, k.key, k.modifiers);
            EXPECT_TRUE(control->hasFocus());
            EXPECT_TRUE(form->RadioButton4->isChecked());
            EXPECT_FALSE(form->RadioButton1->isChecked());
            EXPECT_FALSE(form->RadioButton2->isChecked());
            EXPECT_TRUE(form->Connected);
            EXPECT_EQ(port.take(), Bytes{}) << "no mode code, no arrow click";
        }
    }
}

TEST_F(SteeringKeys, AKeyHeldOnAFocusedRadioButtonStillSteers)
{
    steerWithTheKeyboard();
    form->RadioButton4->setFocus();
    QTest::keyPress(form->RadioButton4, Qt::Key_Up);
    tick();
    EXPECT_EQ(port.take(), Bytes{5});
    QTest::keyRelease(form->RadioButton4, Qt::Key_Up);
    tick();
    EXPECT_EQ(port.take(), Bytes{9});
}

TEST_F(SteeringKeys, TheEditsGetEveryKey)
{
    steerWithTheKeyboard();
    for (QLineEdit *edit : {form->Edit1, form->Edit2, form->Edit3}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("hjkl"));
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClicks(edit, QStringLiteral("K"));
        EXPECT_EQ(edit->text(), QStringLiteral("hjKkl"));
        EXPECT_TRUE(edit->hasFocus());
    }
    EXPECT_FALSE(holds(port.take(), 3));
}

// Typed into an edit, a key is text, not an order: held there across ticks,
// it gives only the stop that a tick with nothing held gives.
TEST_F(SteeringKeys, AKeyHeldInAnEditSteersNothing)
{
    steerWithTheKeyboard();
    for (QLineEdit *edit : {form->Edit1, form->Edit2, form->Edit3}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setFocus();
        for (const KeyCase &key : directionKeys) {
            QTest::keyPress(edit, key.key, key.modifiers);
            tick();
            tick();
            QTest::keyRelease(edit, key.key, key.modifiers);
            EXPECT_EQ(port.take(), (Bytes{9, 9})) << key.name;
        }
    }
    // Back on the view, the same keys steer.
    form->DXDraw->setFocus();
    QTest::keyPress(form->DXDraw, Qt::Key_H);
    tick();
    QTest::keyRelease(form->DXDraw, Qt::Key_H);
    EXPECT_EQ(port.take(), Bytes{7});
}

// Off, the panel keeps the toolkit's keyboard use of its radio buttons.
TEST_F(SteeringKeys, WithKeyboardSteeringOffAnArrowMovesTheCheckAsUsual)
{
    steerWithTheKeyboard();
    click(form->Button11);
    port.take();
    form->RadioButton4->setFocus();
    QTest::keyClick(form->RadioButton4, Qt::Key_Up);
    EXPECT_TRUE(form->RadioButton3->isChecked());
    EXPECT_EQ(port.take(), Bytes{3});
}

} // namespace
