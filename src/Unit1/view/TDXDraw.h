#pragma once

#include "Unit1/view/TDXCanvas.h"
#include "Unit1/view/pacing/VBlankWait.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

// The view: a window area that shows frames composed in a back surface of
// its own size, in the screen's pixels (the surface's device pixel ratio is
// the screen's; its width and height are the view's). It sets its surfaces
// up the first time it is shown; a frame reaches the screen only through
// Flip(), which waits for the vertical blank.
class TDXDraw : public QWidget {
    Q_OBJECT
public:
    static constexpr int viewWidth = 481;
    static constexpr int viewHeight = 412;

    explicit TDXDraw(QWidget *parent = nullptr);
    ~TDXDraw() override;

    // Runs once, when the surfaces are first set up (not on a restore).
    std::function<void()> OnInitializeSurface;

    // True when the surfaces are set up, not being made and not lost; lost
    // surfaces are restored first when they can be.
    bool CanDraw();
    void Fill(QRgb colour);
    QImage &Surface();
    int SurfaceWidth() const;
    int SurfaceHeight() const;
    // The back surface's text canvas: the same object for the view's life.
    TDXCanvas &Canvas();
    // When the view can draw: waits for the start of the next vertical blank
    // (unless switched off), then copies the whole back surface to the screen.
    void Flip();
    void SetWaitVBlank(bool wait);

    // A step run at every restore of the surfaces (the picture stores make
    // their pictures' surfaces there); dropped when `owner` goes.
    void AddRestoreStep(QObject *owner, std::function<bool()> step);
    // What a display mode change does to a hardware surface. An image in
    // memory is never lost, so only this puts the view in that state.
    void LoseSurfaces();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    enum class State { NotSetUp, Making, Ready, Lost, Failed };
    struct RestoreStep {
        QPointer<QObject> owner;
        std::function<bool()> step;
    };

    void drawFocusMark(QPainter &screen) const;
    QImage makeBackSurface() const;
    void SetUp();
    void MakeSurfaces();
    bool Restore();

    State state_ = State::NotSetUp;
    QImage back_;
    // The last whole frame on the screen; it shares the back surface's
    // pixels until the next frame begins.
    QImage presented_;
    std::unique_ptr<TDXCanvas> canvas_;
    std::unique_ptr<VBlankWait> vblank_;
    bool waitVBlank_ = true;
    std::vector<RestoreStep> restoreSteps_;
};
