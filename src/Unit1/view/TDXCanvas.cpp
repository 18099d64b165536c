#include "Unit1/view/TDXCanvas.h"

#include "Unit1/view/StationFont.h"

#include <QFontMetrics>
#include <QImage>

#include <stdexcept>

namespace {
constexpr double dotsPerInch = 96.0;
constexpr double pointsPerInch = 72.0;
// A fresh canvas fills behind its text with a solid white brush.
const QColor defaultBrush(Qt::white);
} // namespace

TDXCanvas::TDXCanvas(QImage &surface) : surface_(surface), font_(stationFont()) {}

void TDXCanvas::SetBrushClear() { brushClear_ = true; }

void TDXCanvas::SetFontColor(QRgb colour) { fontColor_ = QColor::fromRgb(colour); }

void TDXCanvas::SetFontSize(int points) { font_.setPixelSize(qRound(points * dotsPerInch / pointsPerInch)); }

void TDXCanvas::TextOut(int x, int y, const QString &text)
{
    QPainter &context = Context();
    // At the view's own resolution, whole pixels of the font colour, as a
    // bitmap face gives them: the overlay looks the same whatever the font
    // rasteriser's settings. On a surface of more pixels than the view the
    // glyphs are smoothed: whole pixels there would look jagged.
    font_.setStyleStrategy(surface_.devicePixelRatio() == 1 ? QFont::NoAntialias : QFont::PreferAntialias);
    context.setFont(font_);
    context.setPen(fontColor_);
    context.setBackgroundMode(brushClear_ ? Qt::TransparentMode : Qt::OpaqueMode);
    context.setBackground(defaultBrush);
    context.drawText(x, y + QFontMetrics(font_).ascent(), text);
}

void TDXCanvas::Release()
{
    if (context_.isActive())
        context_.end();
}

QPainter &TDXCanvas::Context()
{
    if (!context_.isActive() && !context_.begin(&surface_))
        throw std::runtime_error("The back surface gives the text canvas no drawing context");
    return context_;
}
