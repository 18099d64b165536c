// The view on the offscreen platform: set-up, colour-keyed drawing, text,
// presentation and lost surfaces.

#include "Unit1/view/StationFont.h"
#include "Unit1/view/TDXDraw.h"
#include "Unit1/view/TDXImageList.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr QRgb black = 0xFF000000;
constexpr QRgb white = 0xFFFFFFFF;
// A ground that is not the transparent colour: where the picture is black,
// this must show through.
constexpr QRgb green = 0xFF0AC81E;

class View : public testing::Test {
protected:
    View() : images(&view), picture(QStringLiteral(":/pictures/base.bmp"))
    {
        view.OnInitializeSurface = [this] {
            ++placements;
            placedOnBlack =
                view.SurfaceWidth() == 481 && view.SurfaceHeight() == 412 && view.Surface().pixel(240, 206) == black;
        };
        view.AddRestoreStep(&view, [this] { return restorable; });
    }

    // Shown without the focus: the frames alone, the focus mark has its own test.
    void show()
    {
        view.show();
        ASSERT_TRUE(view.CanDraw());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
        view.clearFocus();
    }

    QImage onScreen() { return view.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Every pixel of the surface: the picture's where it stands and is not
    // black, the ground everywhere else.
    void expectPictureAt(int x0, int y0, QRgb ground = black) const
    {
        const QImage &s = const_cast<TDXDraw &>(view).Surface();
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const QPoint p(x - x0, y - y0);
                const bool opaque = picture.rect().contains(p) && (picture.pixel(p) & 0xFFFFFF) != 0;
                const QRgb expected = opaque ? picture.pixel(p) : ground;
                ASSERT_EQ(s.pixel(x, y), expected) << "at " << x << "," << y;
            }
    }

    int picturePixels(QRgb ground) const
    {
        const QImage &s = const_cast<TDXDraw &>(view).Surface();
        int shown = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                shown += s.pixel(x, y) != ground;
        return shown;
    }

    TDXDraw view;
    TDXImageList images;
    QImage picture;
    int placements = 0;
    bool placedOnBlack = false;
    bool restorable = true;
};

TEST_F(View, SetsUpOnFirstShowRunningThePlacementOnceOnABlackBackSurface)
{
    EXPECT_FALSE(view.CanDraw());
    show();
    EXPECT_EQ(placements, 1);
    EXPECT_TRUE(placedOnBlack);
    EXPECT_EQ(view.size(), QSize(481, 412));
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
    view.hide();
    view.show();
    EXPECT_EQ(placements, 1);
    EXPECT_THROW(images.Item(1), std::out_of_range) << "one picture, the base";
    EXPECT_EQ(images.Item(0).Width(), 183);
    EXPECT_EQ(images.Item(0).Height(), 172);
}

TEST_F(View, DrawsThePictureColourKeyedWhereItStands)
{
    show();
    view.Fill(green);
    images.Item(0).Draw(view.Surface(), 149, 240, 0);
    expectPictureAt(149, 240, green);
    EXPECT_EQ(picturePixels(green), 31476 - 7740) << "every pixel of the picture but its black ones";
}

TEST_F(View, CutsThePictureOffAtTheEdges)
{
    struct Case {
        int x, y;
        int visibleColumns, visibleRows;
    };
    const Case cases[] = {
        {-182, 240, 1, 172}, {-183, 240, 0, 0}, {480, 240, 1, 172}, {481, 240, 0, 0},
        {149, -171, 183, 1}, {149, -172, 0, 0}, {149, 411, 183, 1}, {149, 412, 0, 0},
    };
    show();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
        view.Fill(green);
        images.Item(0).Draw(view.Surface(), c.x, c.y, 0);
        const QRect visible = QRect(c.x, c.y, 183, 172).intersected(view.Surface().rect());
        EXPECT_EQ(visible.width() * visible.height(), c.visibleColumns * c.visibleRows);
        expectPictureAt(c.x, c.y, green);
        EXPECT_EQ(picturePixels(green) > 0, c.visibleColumns > 0);
    }
}

TEST_F(View, WritesWhiteTextWithoutBackgroundBelowTheGivenTop)
{
    show();
    view.Fill(0);
    TDXCanvas &canvas = view.Canvas();
    canvas.SetBrushClear();
    canvas.SetFontColor(qRgb(255, 255, 255));
    canvas.SetFontSize(8);
    canvas.TextOut(1, 50, QStringLiteral("Base: Dé-Connecté"));
    canvas.Release();

    const QImage &s = view.Surface();
    int lit = 0, top = s.height(), bottom = -1, left = s.width();
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const QRgb p = s.pixel(x, y);
            if (p == black)
                continue;
            ++lit;
            EXPECT_EQ(p, white);
            top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x);
        }
    EXPECT_GT(lit, 60);
    // the accents reach the top of the cell, the letters stand on its baseline
    EXPECT_GE(top, 50);
    EXPECT_LE(top, 52);
    EXPECT_LE(bottom - 50 + 1, QFontMetrics(stationFont()).height());
    EXPECT_GE(bottom, 50 + 8);
    EXPECT_GE(left, 1);
    EXPECT_LT(lit, (bottom - top + 1) * 100 / 2) << "the background between the letters stays as it was";
}

TEST_F(View, TheCanvasIsOneObjectWhoseSettingsOutliveARelease)
{
    show();
    TDXCanvas &first = view.Canvas();
    first.SetBrushClear();
    first.SetFontColor(qRgb(255, 255, 255));
    first.SetFontSize(8);
    first.TextOut(1, 1, QStringLiteral("DxDraw: Initialised."));
    first.Release();

    view.Fill(0);
    TDXCanvas &next = view.Canvas();
    EXPECT_EQ(&next, &first);
    next.TextOut(1, 1, QStringLiteral("DxDraw: Initialised."));
    next.Release();
    // The text's own box: white letters, the rest as it was.
    int whites = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 14; ++y)
            whites += view.Surface().pixel(x, y) == white;
    EXPECT_GT(whites, 20) << "still white";
    EXPECT_LT(whites, 100 * 14 / 2) << "still no background fill";
}

TEST_F(View, ANewCanvasFillsBehindItsTextUntilTheBrushIsCleared)
{
    show();
    view.Fill(0);
    view.Canvas().TextOut(1, 1, QStringLiteral("X:149  Y:240"));
    view.Canvas().Release();
    EXPECT_EQ(view.Surface().pixel(1, 1), white) << "the solid white brush";
}

TEST_F(View, PresentsTheBackSurfaceAndKeepsIt)
{
    show();
    view.Fill(green);
    images.Item(0).Draw(view.Surface(), 149, 240, 0);
    const QImage frame = view.Surface().copy();
    view.Flip();
    EXPECT_EQ(view.Surface(), frame);
    // what the window system gets when it asks for a repaint
    EXPECT_EQ(onScreen(), frame);
}

// The focus shows as a ring in the highlight colour one pixel inside the
// edge, on the screen alone: the frame the station composed stays as it was.
TEST_F(View, MarksTheFocusOnTheScreenOnlyWhileItHasIt)
{
    show();
    view.Fill(green);
    const QImage frame = view.Surface().copy();
    view.Flip();
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
    const QImage focused = onScreen();
    const QRgb mark = view.palette().color(QPalette::Highlight).rgb();
    const QRect outer(1, 1, 479, 410), inner = outer.adjusted(1, 1, -1, -1);
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const bool onRing = outer.contains(x, y) && !inner.contains(x, y);
            ASSERT_EQ(focused.pixel(x, y), onRing ? mark : green) << "at " << x << "," << y;
        }
    EXPECT_EQ(view.Surface(), frame);
    view.clearFocus();
    EXPECT_EQ(onScreen(), frame);
}

// A repaint asked for while the next frame is being composed (an error box
// over the view in the middle of a tick) shows the last whole frame.
TEST_F(View, ARepaintInTheMiddleOfAFrameShowsTheLastPresentedOne)
{
    show();
    view.Fill(qRgb(10, 200, 30));
    images.Item(0).Draw(view.Surface(), 149, 240, 0);
    const QImage presented = view.Surface().copy();
    view.Flip();
    view.Fill(0);
    images.Item(0).Draw(view.Surface(), 0, 0, 0);
    EXPECT_EQ(onScreen(), presented);
    EXPECT_EQ(view.Surface().pixel(400, 10), black) << "the frame being composed is untouched";
    const QImage next = view.Surface().copy();
    view.Flip();
    EXPECT_EQ(onScreen(), next);
}

TEST_F(View, LostSurfacesComeBackOnlyWhenRestoredWithoutANewPlacement)
{
    show();
    view.LoseSurfaces();
    restorable = false;
    EXPECT_FALSE(view.CanDraw());
    EXPECT_FALSE(view.CanDraw());
    restorable = true;
    EXPECT_TRUE(view.CanDraw());
    EXPECT_EQ(placements, 1);
    expectPictureAt(-1000, -1000); // cleared to black by the restore
    images.Item(0).Draw(view.Surface(), 149, 240, 0);
    expectPictureAt(149, 240);
}

TEST_F(View, AFailedSetUpIsReportedOnceAndNotTriedAgain)
{
    restorable = false;
    EXPECT_THROW(view.show(), std::runtime_error);
    EXPECT_FALSE(view.CanDraw());
    view.hide();
    restorable = true;
    EXPECT_NO_THROW(view.show());
    EXPECT_FALSE(view.CanDraw());
    EXPECT_EQ(placements, 1);
    view.Flip();
    EXPECT_EQ(view.grab().toImage().pixel(10, 10), black);
}

} // namespace
