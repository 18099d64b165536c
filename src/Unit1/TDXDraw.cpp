/*
 * A fixed-size widget drawn from one off-screen image, the back surface. Callers fill it and draw
 * on it through Surface or Canvas, then show it with Flip. The surfaces are made when the widget
 * is first shown, and a state tracks them: NotSetUp, Making, Ready, Lost after LoseSurfaces, or
 * Failed. Owners register restore steps that rebuild their own pictures. The set-up runs these
 * steps, and CanDraw runs them again to leave the Lost state.
 */
#include "TDXDraw.h"

#include <QPaintEvent>
#include <QPainter>

#include <stdexcept>

namespace {
// The format of the display's own backing store: copies into it need no conversion.
constexpr QImage::Format backSurfaceFormat = QImage::Format_RGB32;
} // namespace

TDXDraw::TDXDraw(QWidget *parent) : QWidget(parent)
{
    setFixedSize(viewWidth, viewHeight);
    // Strong focus lets the view take keyboard focus by a click as well as by Tab.
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the back surface: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TDXDraw::~TDXDraw() = default;

bool TDXDraw::CanDraw()
{
    // A lost surface is restored lazily, at the next draw attempt. While any step fails, the state
    // stays Lost and CanDraw returns false, so the caller skips that frame.
    if (state_ == State::Lost && Restore())
        state_ = State::Ready;
    return state_ == State::Ready;
}

void TDXDraw::Fill(QRgb colour) { back_.fill(QColor::fromRgb(colour)); }

QImage &TDXDraw::Surface() { return back_; }

int TDXDraw::SurfaceWidth() const { return back_.width(); }

int TDXDraw::SurfaceHeight() const { return back_.height(); }

TDXCanvas &TDXDraw::Canvas()
{
    if (!canvas_)
        canvas_ = std::make_unique<TDXCanvas>(back_);
    return *canvas_;
}

void TDXDraw::Flip()
{
    if (!CanDraw())
        return;
    // The wait for the vertical blank happens only when asked for, through the waiter made with
    // the surfaces. repaint then paints at once instead of queuing a paint.
    if (waitVBlank_)
        vblank_->Wait();
    repaint();
}

void TDXDraw::SetWaitVBlank(bool wait) { waitVBlank_ = wait; }

void TDXDraw::AddRestoreStep(QObject *owner, std::function<bool()> step)
{
    restoreSteps_.push_back({owner, std::move(step)});
}

void TDXDraw::LoseSurfaces()
{
    // Only a ready view can become lost. NotSetUp, Making and Failed are left as they are.
    if (state_ == State::Ready)
        state_ = State::Lost;
}

void TDXDraw::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show makes the surfaces. Later shows do nothing, and a failed set-up is never
    // tried again.
    if (state_ == State::NotSetUp)
        SetUp();
}

void TDXDraw::paintEvent(QPaintEvent *event)
{
    QPainter screen(this);
    // Before set-up, or after a failed one, there is no back surface, so the view paints black.
    if (back_.isNull())
        screen.fillRect(event->rect(), Qt::black);
    else
        screen.drawImage(event->rect(), back_, event->rect());
}

// A failed set-up is reported once, by the exception, and never tried again.
void TDXDraw::SetUp()
{
    state_ = State::Making;
    try {
        MakeSurfaces();
    } catch (...) {
        state_ = State::Failed;
        // The half-made surface is dropped so that paintEvent shows black.
        back_ = QImage();
        throw;
    }
    state_ = State::Ready;
}

void TDXDraw::MakeSurfaces()
{
    back_ = QImage(size(), backSurfaceFormat);
    if (back_.isNull())
        throw std::runtime_error("Cannot create the back surface of the view");
    back_.fill(Qt::black);
    vblank_ = makeVBlankWait(*this);
    // The owner's hook runs after back_ and the waiter exist, and before the restore steps.
    if (OnInitializeSurface)
        OnInitializeSurface();
    if (!Restore())
        throw std::runtime_error("Cannot make the picture surfaces of the view");
}

bool TDXDraw::Restore()
{
    // Steps whose owner has been deleted are dropped first, before any step runs.
    std::erase_if(restoreSteps_, [](const RestoreStep &s) { return s.owner.isNull(); });
    // The first failing step stops the remaining steps, and Restore returns false.
    for (const RestoreStep &s : restoreSteps_)
        if (!s.step())
            return false;
    // After a successful restore, the back surface is blanked and a paint is queued, so no stale
    // picture shows.
    back_.fill(Qt::black);
    update();
    return true;
}
