#include "Unit1/view/TDXDraw.h"

#include <QPaintEvent>
#include <QPainter>

#include <stdexcept>

namespace {
// The format of the display's own backing store: copies into it need no conversion.
constexpr QImage::Format backSurfaceFormat = QImage::Format_RGB32;
constexpr int focusMarkInset = 1;
} // namespace

TDXDraw::TDXDraw(QWidget *parent) : QWidget(parent)
{
    setFixedSize(viewWidth, viewHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel comes from the back surface: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TDXDraw::~TDXDraw() = default;

bool TDXDraw::CanDraw()
{
    if (state_ == State::Lost && Restore())
        state_ = State::Ready;
    return state_ == State::Ready;
}

// A frame starts with a fill. While the last presented frame still shares
// the back surface's pixels, the new frame takes fresh ones: copying the old
// pixels only to paint over them would cost a whole surface per frame.
// A window moved to a screen of another pixel ratio gets a back surface of
// that ratio at its next frame.
void TDXDraw::Fill(QRgb colour)
{
    if (!back_.isDetached() || back_.devicePixelRatio() != devicePixelRatioF())
        back_ = makeBackSurface();
    back_.fill(QColor::fromRgb(colour));
}

QImage &TDXDraw::Surface() { return back_; }

int TDXDraw::SurfaceWidth() const { return qRound(back_.deviceIndependentSize().width()); }

int TDXDraw::SurfaceHeight() const { return qRound(back_.deviceIndependentSize().height()); }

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
    if (waitVBlank_)
        vblank_->Wait();
    presented_ = back_;
    repaint();
}

void TDXDraw::SetWaitVBlank(bool wait) { waitVBlank_ = wait; }

void TDXDraw::AddRestoreStep(QObject *owner, std::function<bool()> step)
{
    restoreSteps_.push_back({owner, std::move(step)});
}

void TDXDraw::LoseSurfaces()
{
    if (state_ == State::Ready)
        state_ = State::Lost;
}

void TDXDraw::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (state_ == State::NotSetUp)
        SetUp();
}

// The window system may ask for a repaint in the middle of a frame (an error
// box raised inside the tick, a wait for a peer): it gets the last frame
// presented, never a half-drawn one. The focus mark goes on the screen
// only, so that the frames stay what the station composed.
void TDXDraw::paintEvent(QPaintEvent *event)
{
    QPainter screen(this);
    if (presented_.isNull()) {
        screen.fillRect(event->rect(), Qt::black);
    } else {
        const qreal ratio = presented_.devicePixelRatio();
        const QRectF area(event->rect());
        screen.drawImage(area, presented_, QRectF(area.topLeft() * ratio, area.size() * ratio));
    }
    if (hasFocus())
        drawFocusMark(screen);
}

// A ring in the highlight colour one pixel inside the edge, so that it reads
// as the view's own and not as a border between the view and the panel.
void TDXDraw::drawFocusMark(QPainter &screen) const
{
    screen.setPen(QPen(palette().color(QPalette::Highlight), 1));
    screen.setBrush(Qt::NoBrush);
    screen.drawRect(rect().adjusted(focusMarkInset, focusMarkInset, -focusMarkInset - 1, -focusMarkInset - 1));
}

// A failed set-up is reported once, by the exception, and never tried again.
void TDXDraw::SetUp()
{
    state_ = State::Making;
    try {
        MakeSurfaces();
    } catch (...) {
        state_ = State::Failed;
        back_ = QImage();
        presented_ = QImage();
        throw;
    }
    state_ = State::Ready;
}

// In the screen's pixels, so that the picture and the text are drawn at
// its resolution: the frame's coordinates stay the view's own.
QImage TDXDraw::makeBackSurface() const
{
    const qreal ratio = devicePixelRatioF();
    QImage surface(size() * ratio, backSurfaceFormat);
    surface.setDevicePixelRatio(ratio);
    return surface;
}

void TDXDraw::MakeSurfaces()
{
    back_ = makeBackSurface();
    if (back_.isNull())
        throw std::runtime_error("Cannot create the back surface of the view");
    back_.fill(Qt::black);
    vblank_ = makeVBlankWait(*this);
    if (OnInitializeSurface)
        OnInitializeSurface();
    if (!Restore())
        throw std::runtime_error("Cannot make the picture surfaces of the view");
}

bool TDXDraw::Restore()
{
    std::erase_if(restoreSteps_, [](const RestoreStep &s) { return s.owner.isNull(); });
    for (const RestoreStep &s : restoreSteps_)
        if (!s.step())
            return false;
    back_.fill(Qt::black);
    presented_ = back_; // the screen surface is cleared too
    update();
    return true;
}
