/*
 * Drives the main window's frame tick by hand and checks what each tick draws on the view, writes
 * to the recording port and shows in its overlay text. FrameTickFixture builds on FormFixture: it
 * loads the reference picture, holds and releases keys, calls DXTimerTimer directly, and compares
 * pixels of DXDraw's surface. Steering tests first connect and turn on keyboard steering with
 * steerFromThisComputer, which empties the port so only the ticks' bytes are compared. The
 * parameterised suites rebuild the window for each row, covering panel states that must not steer
 * and network roles whose status line is measured by where its white ends.
 */
#include "Unit1/view/StationFont.h"
#include "Unit1/view/TDXTimer.h"
#include "tests/Unit1/FormFixture.h"
#include "tests/support/RowName.h"

#include "Unit1/view/TDXImageList.h"
#include "input/DXInput.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The overlay text is drawn in this opaque white; whiteInBand and whiteEnd look for exactly this
// value and nothing near it.
constexpr QRgb white = 0xFFFFFFFF;

// Ticks are run by hand here: the test never spins the event loop between
// them, so the frame timer adds none of its own.
class FrameTickFixture : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // Converted to RGB32 so pixel() values compare directly with the surface's; the size is
        // checked because the placement numbers below rely on 183×172.
        picture = QImage(QStringLiteral(":/pictures/base.bmp")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(picture.size(), QSize(183, 172));
    }

    // Button1 connects the base and Button12 turns on keyboard steering; take() drops the codes
    // these clicks wrote, so a test sees only what its ticks write.
    void steerFromThisComputer()
    {
        click(form->Button1);
        click(form->Button12);
        port.take();
    }

    // One frame, run synchronously through the same handler the frame timer would call.
    void tick() { form->DXTimerTimer(1); }

    // Presses without releasing, so the keys count as held at the next tick; release must follow
    // before another case, or that case still sees them down.
    void hold(std::initializer_list<Qt::Key> keys)
    {
        for (Qt::Key key : keys)
            QTest::keyPress(form.get(), key);
    }

    void release(std::initializer_list<Qt::Key> keys)
    {
        for (Qt::Key key : keys)
            QTest::keyRelease(form.get(), key);
    }

    // Read afresh on each call, so every pixel check sees the frame of the latest tick.
    const QImage &frame() const { return form->DXDraw->Surface(); }

    // True when the frame shows the picture with its top-left at (x, y) over
    // black, in the rows from `firstRow` down, overlay text aside.
    bool pictureStandsAt(int x, int y, int firstRow = 0) const
    {
        // Compares every picture pixel from firstRow down; a return at the first mismatch.
        for (int py = firstRow; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px) {
                const QRgb p = picture.pixel(px, py);
                const QRgb shown = frame().pixel(x + px, y + py);
                // A picture pixel with RGB zero must show as opaque black, so the picture's black
                // reads as the background; any other pixel must match exactly.
                if (shown != ((p & 0xFFFFFF) == 0 ? 0xFF000000 : p))
                    return false;
            }
        return true;
    }

    bool whiteInBand(int top, int bottom, int left, int right) const
    {
        // Scans the half-open box [left, right) × [top, bottom) and stops at the first white
        // pixel; an empty box gives false.
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (frame().pixel(x, y) == white)
                    return true;
        return false;
    }

    // One past the rightmost white pixel in the rows [top, bottom), 0 for none.
    int whiteEnd(int top, int bottom) const
    {
        // Walks columns from the right edge leftwards, so the first white found is in the
        // rightmost white column.
        for (int x = frame().width() - 1; x >= 0; --x)
            for (int y = top; y < bottom; ++y)
                if (frame().pixel(x, y) == white)
                    return x + 1;
        return 0;
    }

    // True when the rows of the overlay line at `top` show `text` and
    // nothing else: white, in the station's face at its 11 pixels, from x = 1.
    bool lineReads(int top, const char *text) const
    {
        QFont font = stationFont();
        // Anti-aliasing off makes every text pixel pure white or black, so the frame can be
        // compared exactly.
        font.setStyleStrategy(QFont::NoAntialias);
        const QFontMetrics metrics(font);
        // The strip spans the frame's full width, so any stray white right of the text also fails
        // the match.
        QImage expected(frame().width(), metrics.height(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The baseline at the ascent puts the top of the text at row 0 of the strip, which is row
        // `top` of the frame.
        painter.drawText(1, metrics.ascent(), QString::fromUtf8(text));
        painter.end();
        // Exact equality of the strip: a single differing pixel gives false.
        return frame().copy(0, top, expected.width(), expected.height()) == expected;
    }

    QImage picture;
};

TEST_F(FrameTickFixture, FirstFrameShowsThePictureAtTheBottomCentreAndTheOverlay)
{
    tick();
    EXPECT_EQ(frame().size(), QSize(481, 412));
    // 149 = (481 - 183) / 2 centres the picture across the view; 240 = 412 - 172 rests its bottom
    // on the last row.
    EXPECT_TRUE(pictureStandsAt(149, 240));
    EXPECT_EQ(frame().pixel(0, 300), 0xFF000000u);
    EXPECT_EQ(frame().pixel(480, 411), 0xFF000000u);
    // The four lines, white, each in its own row band; nothing in between.
    for (int top : {1, 20, 50, 65})
        EXPECT_TRUE(whiteInBand(top, top + 13, 1, 140)) << "line at " << top;
    // Rows 34 to 47 lie between the second line's band (20 to 32) and the third's (50 to 62).
    EXPECT_FALSE(whiteInBand(34, 48, 0, 481));
    EXPECT_FALSE(whiteInBand(80, 240, 0, 481));
    // Rows 396 to 411 left of the picture are where the network line would be drawn.
    EXPECT_FALSE(whiteInBand(396, 412, 0, 149)) << "no network line when disconnected";
    EXPECT_TRUE(lineReads(1, "DxDraw: Initialised."));
    EXPECT_TRUE(lineReads(20, "X:149  Y:240"));
    EXPECT_TRUE(lineReads(50, "Base: Dé-Connecté"));
    EXPECT_TRUE(lineReads(65, "DxInput: "));
    // A tick without steering names no direction.
    EXPECT_EQ(form->DirectionText, "");
}

TEST_F(FrameTickFixture, SteeringTakesTheFirstHeldDirectionMovesWritesAndNamesIt)
{
    struct Case {
        std::initializer_list<Qt::Key> held;
        int dx, dy;
        std::uint8_t code;
        const char *word;
    };
    // In each pair the first key of `held` gives the direction; with nothing held the tick writes
    // 9 and moves nothing.
    const Case cases[] = {
        {{Qt::Key_Left}, -1, 0, 7, "à gauche"},
        {{Qt::Key_Right}, 1, 0, 8, "à droite"},
        {{Qt::Key_Up}, 0, -1, 5, "en haut"},
        {{Qt::Key_Down}, 0, 1, 6, "en bas"},
        {{Qt::Key_Left, Qt::Key_Up}, -1, 0, 7, "à gauche"},
        {{Qt::Key_Left, Qt::Key_Right}, -1, 0, 7, "à gauche"},
        {{Qt::Key_Right, Qt::Key_Up}, 1, 0, 8, "à droite"},
        {{Qt::Key_Up, Qt::Key_Down}, 0, -1, 5, "en haut"},
        {{}, 0, 0, 9, "Stop !"},
    };
    // Set up once for all cases, so positions carry over from case to case.
    steerFromThisComputer();
    for (const Case &c : cases) {
        // Moves are checked as differences from the position before this case's tick.
        const int x = form->BaseX, y = form->BaseY;
        hold(c.held);
        tick();
        release(c.held);
        EXPECT_EQ(form->BaseX - x, c.dx) << c.word;
        EXPECT_EQ(form->BaseY - y, c.dy) << c.word;
        // Exactly one byte per tick: the case's code.
        EXPECT_EQ(port.take(), Bytes{c.code}) << c.word;
        EXPECT_EQ(form->DirectionText, QString::fromUtf8(c.word));
        // The overlay's fourth line shows the same word after "DxInput: ".
        EXPECT_TRUE(lineReads(65, ("DxInput: " + std::string(c.word)).c_str())) << c.word;
    }
}

// setUp brings a fresh window into one panel state; the NamedRow part gives the instance its name
// through rowName.
struct PanelState : NamedRow {
    std::function<void(TForm1 &)> setUp;
};

// Button1 connects and Button12 turns on keyboard steering: the first two rows each leave out one
// of them, the rest add a mode other than computer control.
const PanelState notSteering[] = {
    {"keyboard steering off", [](TForm1 &f) { click(f.Button1); }},
    {"not connected", [](TForm1 &f) { click(f.Button12); }},
    {"autonomous mode",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.Button12);
         // RadioButton3 is the autonomous mode.
         click(f.RadioButton3);
     }},
    {"network mode, no role",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.Button12);
         // RadioButton5 is network mode, with no role chosen.
         click(f.RadioButton5);
     }},
    {"network mode, server",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.Button12);
         click(f.RadioButton5);
         // RadioButton1 takes the server role.
         click(f.RadioButton1);
     }},
};

// A fresh window for each row.
class NotSteering : public FrameTickFixture, public testing::WithParamInterface<PanelState> {};

TEST_P(NotSteering, NothingSteersUnlessConnectedInComputerModeWithKeyboardSteering)
{
    GetParam().setUp(*form);
    // Drops the codes the set-up clicks wrote, so only the tick's bytes remain.
    port.take();
    hold({Qt::Key_Left});
    tick();
    release({Qt::Key_Left});
    // Not even a stop: a tick that does not steer writes no byte.
    EXPECT_EQ(port.take(), Bytes{});
    // 149 is where start-up placed the picture, so the base did not move.
    EXPECT_EQ(form->BaseX, 149);
    EXPECT_EQ(form->DirectionText, "");
}

INSTANTIATE_TEST_SUITE_P(Rows, NotSteering, testing::ValuesIn(notSteering), rowName<PanelState>);

TEST_F(FrameTickFixture, TenTicksOfLeftDrawThePictureBeforeEachMove)
{
    steerFromThisComputer();
    hold({Qt::Key_Left});
    for (int i = 0; i < 10; ++i)
        tick();
    // One left code, 7, per tick.
    EXPECT_EQ(port.take(), Bytes(10, 7));
    // 149 - 10 = 139.
    EXPECT_EQ(form->BaseX, 139);
    // The last frame shows where the picture stood when the tick began, and
    // where it stands now.
    EXPECT_TRUE(pictureStandsAt(140, 240));
    // The coordinate line already shows 139, while the picture stands at 140 = 149 - 9, where the
    // tenth tick began.
    EXPECT_TRUE(lineReads(20, "X:139  Y:240"));
    EXPECT_TRUE(lineReads(65, "DxInput: à gauche"));
}

TEST_F(FrameTickFixture, DisconnectingStopsTheTicksFromWriting)
{
    steerFromThisComputer();
    tick();
    // With nothing held, a connected steering tick writes the stop code 9.
    EXPECT_EQ(port.take(), Bytes{9});
    EXPECT_TRUE(lineReads(50, "Base: Connecté"));
    // Button3 disconnects; the next take() drops the code it wrote.
    click(form->Button3);
    port.take();
    tick();
    // No byte at all, not even a stop, once disconnected.
    EXPECT_EQ(port.take(), Bytes{});
    EXPECT_TRUE(lineReads(50, "Base: Dé-Connecté"));
}

struct NetworkRole : NamedRow {
    // Pointer to the radio button to click for the role, null for no role clicked.
    QRadioButton *TForm1::*role;
    bool keyboard;
    const char *line; // null for none
};

// Keyboard steering on or off gives the same line; without a role no line is drawn.
const NetworkRole networkRoles[] = {
    {"server", &TForm1::RadioButton1, false, "RESEAU [Serveur]: En attente des commandes du client..."},
    {"server, keyboard steering on", &TForm1::RadioButton1, true,
     "RESEAU [Serveur]: En attente des commandes du client..."},
    {"client", &TForm1::RadioButton2, false, "RESEAU [Client]: Cet ordinateur controle maintenant la base..."},
    {"no role", nullptr, false, nullptr},
    {"no role, keyboard steering on", nullptr, true, nullptr},
};

class NetworkLine : public FrameTickFixture, public testing::WithParamInterface<NetworkRole> {};

// The line is told by where its white ends: the two texts differ in width
// by far more than a letter.
TEST_P(NetworkLine, TheNetworkLineShowsTheRoleWhateverTheSteering)
{
    const NetworkRole &row = GetParam();
    // Connects, then network mode; a role is clicked only when the row names one, and Button12
    // only when the row wants keyboard steering.
    click(form->Button1);
    click(form->RadioButton5);
    if (row.role)
        click(form.get()->*row.role);
    if (row.keyboard)
        click(form->Button12);
    tick();
    // The bottom rows of the view, where the network line is drawn.
    const int end = whiteEnd(396, 409);
    if (!row.line) {
        EXPECT_EQ(end, 0);
        return;
    }
    // The expected end is x = 1, where the text starts, plus the line's advance in the station
    // font; two pixels of slack allow for the gap between advance and the last drawn pixel.
    EXPECT_NEAR(end, 1 + QFontMetrics(stationFont()).horizontalAdvance(QString::fromLatin1(row.line)), 2);
}

INSTANTIATE_TEST_SUITE_P(Rows, NetworkLine, testing::ValuesIn(networkRoles), rowName<NetworkRole>);

TEST_F(FrameTickFixture, LostSurfacesDrawNothingUntilRestoredThenThePictureIsWhereItWas)
{
    steerFromThisComputer();
    hold({Qt::Key_Left});
    // One steering tick first, so the base stands at 148 when the surfaces are lost.
    tick();
    port.take();
    // The display holds on to the surfaces for a few ticks, then gives them back.
    bool restorable = false;
    QObject display;
    // The display asks this step whether the surfaces can come back; while it returns false they
    // stay lost.
    form->DXDraw->AddRestoreStep(&display, [&] { return restorable; });
    form->DXDraw->LoseSurfaces();
    // Copied before the ticks, so equality afterwards shows they drew nothing.
    const QImage lastFrame = frame().copy();
    // A marker: a tick that polled the input would rewrite DirectionText.
    form->DirectionText = QStringLiteral("avant");
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(frame(), lastFrame) << "nothing drawn";
    EXPECT_EQ(port.take(), Bytes{}) << "nothing steered";
    // Still 148, one step from 149.
    EXPECT_EQ(form->BaseX, 148);
    EXPECT_EQ(form->DirectionText, "avant") << "the input not polled";
    EXPECT_TRUE(form->DXTimer->Enabled()) << "a tick that cannot draw resumes the timer, or no tick comes again";
    // Restored at the next can-draw test, without a new placement.
    restorable = true;
    tick();
    EXPECT_EQ(port.take(), Bytes{7});
    // 148 - 1 = 147; the picture is drawn at 148 before the move.
    EXPECT_EQ(form->BaseX, 147);
    EXPECT_TRUE(pictureStandsAt(148, 240));
}

TEST_F(FrameTickFixture, TheInputIsPolledOnlyForATickThatSteers)
{
    steerFromThisComputer();
    hold({Qt::Key_Left});
    tick();
    // States() holds what the last poll read: Left alone.
    EXPECT_EQ(form->DXInput->States(), TDXInputStates{DirLeft});
    // Still held, but in the serving state no branch reads it.
    click(form->RadioButton5);
    click(form->RadioButton1);
    tick();
    // Empty: the serving tick left the held Left unread.
    EXPECT_TRUE(form->DXInput->States().empty());
    // Button11 turns keyboard steering off.
    click(form->Button11);
    tick();
    EXPECT_TRUE(form->DXInput->States().empty());
}

} // namespace
