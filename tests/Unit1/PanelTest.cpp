/*
 * Checks the panel's clicks and keys against what they write to the recording port and how they
 * switch the controls, starting from FormFixture's shown window. Start-up must write code 0 once,
 * centre the window with centredOrigin and place the picture. A parameterised table of click
 * sequences pins exactly which codes reach the port, with a fresh window for each row. Other tests
 * follow enabled states, the network panel, the toggle pairs, closing and quitting, and the stop
 * key under stacked message boxes.
 */
#include "tests/Unit1/FormFixture.h"
#include "tests/support/RowName.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST_F(FormFixture, StartUpWritesOnlyCodeZeroOnceCentresTheWindowAndPlacesThePicture)
{
    // Start-up writes code 0 and nothing else.
    EXPECT_EQ(port.take(), Bytes{0});
    EXPECT_TRUE(form->RadioButton4->isChecked());
    const QRect screen = form->screen()->availableGeometry();
    const QRect frame = form->frameGeometry();
    // Centred from the outer frame size within the screen's available area.
    EXPECT_EQ(frame.left(), centredOrigin(screen.left(), screen.width(), frame.width()));
    EXPECT_EQ(frame.top(), centredOrigin(screen.top(), screen.height(), frame.height()));
    // Activation's zeros come first; the view's set-up then places the picture.
    EXPECT_EQ(form->BaseX, 149);
    EXPECT_EQ(form->BaseY, 240);
}

TEST_F(FormFixture, SwitchingAwayAndBackRunsNoActivationAgain)
{
    port.take();
    // Marks that a second activation would overwrite.
    form->move(10, 20);
    form->BaseX = 5;
    form->LastRelayed = 7;
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    // Nothing written on coming back to the window.
    EXPECT_EQ(port.take(), Bytes{});
    EXPECT_EQ(form->pos(), QPoint(10, 20));
    EXPECT_EQ(form->BaseX, 5);
    EXPECT_EQ(form->LastRelayed, 7);
}

TEST(Centring, UsesTheOuterSizeAndNeverStartsBeforeTheArea)
{
    // The expected values fit halving area and size separately in integer division: 1024/2 - 763/2
    // = 512 - 381 = 131.
    EXPECT_EQ(centredOrigin(0, 1024, 763), 131);
    EXPECT_EQ(centredOrigin(0, 768, 441), 164);
    EXPECT_EQ(centredOrigin(0, 4, 1), 2);            // truncates toward zero, not down
    EXPECT_EQ(centredOrigin(1280, 1024, 763), 1411); // a second screen, on the right
    // 320 - 381 is negative, so the origin is held at the area's left edge, 0.
    EXPECT_EQ(centredOrigin(0, 640, 763), 0);
    EXPECT_EQ(centredOrigin(0, 1, 3), 0);
    // Held at the area's own left, -800, not at 0.
    EXPECT_EQ(centredOrigin(-800, 640, 763), -800); // a screen left of the first
}

// Each case: a sequence of clicks after start-up and what reaches the port.
struct PanelCase : NamedRow {
    // The clicks run after start-up's code has been dropped; written is the exact byte sequence
    // expected.
    std::function<void(TForm1 &)> steps;
    Bytes written;
};

const PanelCase panelCases[] = {
    {"connect", [](TForm1 &f) { click(f.Button1); }, {1}},
    {"connect, disconnect",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.Button3);
     },
     {1, 4}},
    {"reconnect writes no mode code",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.RadioButton3);
         click(f.Button3);
         // The reconnect writes 1 only, not the mode code 3 chosen earlier.
         click(f.Button1);
     },
     {1, 3, 4, 1}},
    {"the checked mode again writes nothing",
     [](TForm1 &f) {
         click(f.Button1);
         // RadioButton4 is checked at start, so clicking it writes nothing.
         click(f.RadioButton4);
     },
     {1}},
    {"modes",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.RadioButton3);
         click(f.RadioButton5);
         // RadioButton5 and RadioButton4 both write 2.
         click(f.RadioButton4);
     },
     {1, 3, 2, 2}},
    {"arrows in computer mode",
     [](TForm1 &f) {
         click(f.Button1);
         for (auto *b : {f.Button6, f.Button9, f.Button7, f.Button8, f.Button10, f.Button7})
             click(b);
     },
     {1, 5, 6, 7, 8, 9, 7}},
    {"arrows with keyboard steering on act the same",
     [](TForm1 &f) {
         // Keyboard steering turned on before connecting.
         click(f.Button12);
         click(f.Button1);
         click(f.Button8);
     },
     {1, 8}},
    {"arrows in autonomous mode",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.RadioButton3);
         // In autonomous mode the arrow writes nothing.
         click(f.Button6);
     },
     {1, 3}},
    {"arrows in network mode, no role",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.RadioButton5);
         click(f.Button6);
     },
     {1, 2}},
    {"arrows in network mode as server",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.RadioButton5);
         click(f.RadioButton1);
         click(f.Button6);
     },
     {1, 2}},
    {"toggle pairs write nothing",
     [](TForm1 &f) {
         click(f.Button12);
         click(f.Button11);
         click(f.Button4);
         // Button12 with Button11 and Button4 with Button5 only swap each other's enabled state.
         click(f.Button5);
     },
     {}},
    {"disabled arrows take no click",
     [](TForm1 &f) {
         // Before connecting both controls are disabled and take no click.
         click(f.Button6);
         click(f.RadioButton3);
     },
     {}},
};

// A fresh window for each row.
class PanelClicks : public FormFixture, public testing::WithParamInterface<PanelCase> {};

TEST_P(PanelClicks, EachClickWritesExactlyItsCodes)
{
    // Drops start-up's code 0 before the row's clicks.
    port.take();
    GetParam().steps(*form);
    EXPECT_EQ(port.take(), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Rows, PanelClicks, testing::ValuesIn(panelCases), rowName<PanelCase>);

std::vector<bool> enabledStates(const TForm1 &f)
{
    std::vector<bool> states;
    // The order here is the order of the expected vectors below.
    for (QWidget *w : std::initializer_list<QWidget *>{f.Button1, f.Button2, f.Button3, f.RadioButton1, f.RadioButton2,
                                                       f.RadioButton3, f.RadioButton4, f.RadioButton5, f.Button6,
                                                       f.Button7, f.Button8, f.Button9, f.Button10})
        states.push_back(w->isEnabledTo(w->parentWidget()));
    return states;
}

TEST_F(FormFixture, ConnectAndDisconnectSwitchThePanel)
{
    // Disconnected, only Button1 and Button2 are enabled; connected is the exact inverse.
    const std::vector<bool> disconnected = {true,  true,  false, false, false, false, false,
                                            false, false, false, false, false, false};
    std::vector<bool> connected(disconnected.size());
    std::transform(disconnected.begin(), disconnected.end(), connected.begin(), std::logical_not<>());
    EXPECT_EQ(enabledStates(*form), disconnected);
    EXPECT_FALSE(form->Connected);
    form->Button1->setFocus();
    connectBase();
    // Connecting moves the focus from Button1 to the view.
    EXPECT_TRUE(form->DXDraw->hasFocus());
    EXPECT_EQ(enabledStates(*form), connected);
    EXPECT_TRUE(form->Connected);
    click(form->Button3);
    EXPECT_EQ(enabledStates(*form), disconnected);
    EXPECT_FALSE(form->Connected);
}

TEST_F(FormFixture, NetworkPanelStaysEnabledOnceNetworkModeWasChosen)
{
    EXPECT_FALSE(form->GroupBox2->isEnabled());
    connectBase();
    click(form->RadioButton5);
    EXPECT_TRUE(form->GroupBox2->isEnabled());
    click(form->RadioButton1);
    click(form->RadioButton4);
    click(form->Button3);
    // Disconnecting does not disable the network panel again.
    EXPECT_TRUE(form->GroupBox2->isEnabled());
    // The roles keep their check while disabled; the chat line still takes input.
    EXPECT_TRUE(form->RadioButton1->isChecked());
    // The role keeps its check while its button is disabled.
    EXPECT_FALSE(form->RadioButton1->isEnabled());
    EXPECT_TRUE(form->RadioButton4->isChecked());
    form->Edit1->setFocus();
    QTest::keyClicks(form->Edit1, "salut");
    EXPECT_EQ(form->Edit1->text(), "salut");
}

TEST_F(FormFixture, TogglePairsSwapAndKeyboardSteeringFollowsSouris)
{
    EXPECT_FALSE(form->keyboardSteering());
    click(form->Button12);
    EXPECT_TRUE(form->keyboardSteering());
    EXPECT_FALSE(form->Button12->isEnabled());
    // The focus leaves the disabled button for the view, not for a radio
    // button that the steering keys would then switch.
    EXPECT_TRUE(form->DXDraw->hasFocus());
    click(form->Button11);
    EXPECT_FALSE(form->keyboardSteering());
    EXPECT_TRUE(form->Button12->isEnabled());
    click(form->Button4);
    EXPECT_FALSE(form->Button4->isEnabled());
    EXPECT_TRUE(form->Button5->isEnabled());
    click(form->Button5);
    EXPECT_TRUE(form->Button4->isEnabled());
    EXPECT_FALSE(form->Button5->isEnabled());
}

TEST_F(FormFixture, ClosingWhileConnectedWritesNothing)
{
    connectBase();
    port.take();
    EXPECT_TRUE(form->close());
    // Lets the events that follow closing run before the port is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(port.take(), Bytes{});
}

TEST_F(FormFixture, QuitterEndsTheEventLoopWithoutWriting)
{
    port.take();
    // Queued so the click runs inside exec below.
    QTimer::singleShot(0, form.get(), [this] { click(form->Button2); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    bool timedOut = false;
    // Ends the loop with 1 after five seconds, so a hang fails the test instead of blocking.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    // Quitter ends the loop with code 0.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(port.take(), Bytes{});
}

// The stop key whatever holds the focus, one error box or a box over boxes
// open over the window included; the box's own Escape still closes it.
TEST_F(FormFixture, TheStopKeyStopsTheBaseEvenUnderErrorBoxes)
{
    connectBase();
    // One box, then three boxes each over the one before.
    for (int depth : {1, 3}) {
        // Button7 turns left, so the stop is a change; take() drops the 7.
        click(form->Button7);
        port.take();
        std::vector<std::unique_ptr<QMessageBox>> boxes;
        QWidget *over = form.get();
        for (int i = 0; i < depth; ++i) {
            // Each box's parent is the previous box, the first one's the window.
            boxes.push_back(std::make_unique<QMessageBox>(QMessageBox::Critical, QStringLiteral("Basestation"),
                                                          QStringLiteral("10060"), QMessageBox::Ok, over));
            over = boxes.back().get();
        }
        // open() shows each box without blocking.
        for (auto &box : boxes)
            box->open();
        QMessageBox &top = *boxes.back();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        // Escape goes to the topmost box.
        QTest::keyClick(top.windowHandle(), Qt::Key_Escape);
        // The stop code 9 reaches the port once, whatever the depth.
        EXPECT_EQ(port.take(), std::vector<std::uint8_t>{9}) << depth << " boxes";
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->windowTitle().contains(QString::fromUtf8("Stop !, arrêt d'urgence")); }, 1000));
        while (!boxes.empty()) // each box is its parent's child: the last first
            boxes.pop_back();
        // Ctrl+R clears the stop before the next depth.
        QTest::keyClick(form->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    }
}

TEST_F(FormFixture, TheStopKeyWritesNothingWhileTheBaseIsDisconnected)
{
    port.take();
    // Escape with the base disconnected.
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(port.take(), std::vector<std::uint8_t>{});
}

} // namespace
