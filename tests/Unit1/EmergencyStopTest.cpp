// The emergency stop on a station's own base: it latches whatever is held
// or clicked, and its reset restarts nothing.
#include "tests/Unit1/FormFixture.h"

#include <QRadioButton>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class EmergencyStop : public FormFixture {
protected:
    // Runs the form's timer handler once, in line, so each test step sees the bytes that pass
    // wrote without waiting for a real timer.
    void tick() { form->DXTimerTimer(1); }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            tick();
    }
    void escape() { QTest::keyClick(form->windowHandle(), Qt::Key_Escape); }
    void reset() { QTest::keyClick(form->windowHandle(), Qt::Key_R, Qt::ControlModifier); }
    static bool onlyStops(const Bytes &bytes)
    {
        // An empty batch counts as false, so a pass that wrote nothing never passes for a stop.
        return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 9; });
    }
};

TEST_F(EmergencyStop, HoldsAgainstAHeldKeyAndItsResetRestartsNothingUntilTheKeyIsPressedAgain)
{
    connectBase();
    click(form->Button12); // keyboard steering
    // Drains the bytes from connecting and choosing keyboard steering, so the next take holds only
    // what the held key sends.
    port.take();
    QTest::keyPress(form.get(), Qt::Key_Left);
    tick();
    EXPECT_EQ(port.take(), Bytes{7});
    escape();
    EXPECT_TRUE(onlyStops(port.take()));
    EXPECT_TRUE(form->stopLatched());
    ticks(5);
    EXPECT_TRUE(onlyStops(port.take())) << "Left still held";
    reset();
    EXPECT_FALSE(form->stopLatched());
    ticks(5);
    // The reset clears the latch, yet a key held across it still yields only 9s.
    EXPECT_TRUE(onlyStops(port.take())) << "held through the reset";
    QTest::keyRelease(form.get(), Qt::Key_Left);
    tick();
    QTest::keyPress(form.get(), Qt::Key_Left);
    tick();
    // Only the last byte is checked, since the ticks since the last take may also have written 9s.
    EXPECT_EQ(port.take().back(), 7) << "pressed again";
    QTest::keyRelease(form.get(), Qt::Key_Left);
}

TEST_F(EmergencyStop, RefusesTheArrowsAndTheAutonomousModeWhileItHolds)
{
    connectBase();
    port.take();
    escape();
    EXPECT_EQ(port.take(), Bytes{9});
    for (QPushButton *arrow : {form->Button6, form->Button7, form->Button8, form->Button9})
        click(arrow);
    // The autonomous choice is disabled while the stop holds, so clicking it below sends nothing.
    EXPECT_FALSE(form->RadioButton3->isEnabled());
    click(form->RadioButton3);
    EXPECT_EQ(port.take(), Bytes{}) << "nothing that moves the base";
    click(form->Button10);
    EXPECT_EQ(port.take(), Bytes{9}) << "a stop always goes through";
    reset();
    EXPECT_TRUE(form->RadioButton3->isEnabled());
    click(form->Button7);
    // After the reset a click sends 7 at once, unlike a key held across it.
    EXPECT_EQ(port.take(), Bytes{7}) << "a click is a new order";
}

// A base in the autonomous mode takes no stop: it is taken back first, and
// the panel shows the mode it is in now.
TEST_F(EmergencyStop, TakesAnAutonomousBaseBackBeforeItsStop)
{
    connectBase();
    port.take();
    click(form->RadioButton3);
    EXPECT_EQ(port.take(), Bytes{3});
    escape();
    // Two bytes in this order: 2 goes out before the 9, and the panel's check then moves to
    // RadioButton4.
    EXPECT_EQ(port.take(), (Bytes{2, 9}));
    EXPECT_TRUE(form->RadioButton4->isChecked());
}

} // namespace
