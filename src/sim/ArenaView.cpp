/*
 * Draws the simulated room to scale in a widget of fixed size: a wall border a fixed number of
 * pixels wide, a black floor with a half-metre grid, the base's trail as a polyline, and the
 * base's picture with a heading arrow. display stores each snapshot as the one to paint and asks
 * for a repaint only when something drawn differs. paintEvent paints the room, then the trail,
 * then the base, so later layers cover earlier ones. Every conversion from metres to pixels goes
 * through toScreen, with one scale fixed in the constructor.
 */
#include "sim/ArenaView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The room is drawn as large as fits this, whatever its size in metres.
constexpr int roomPixelsWide = 640;
constexpr int roomPixelsHigh = 480;
// Border on every side; toScreen offsets by it, so metre (0, 0) falls on the floor's inner corner.
constexpr int wallPixels = 10;
// Grid spacing; in paintRoom every second line, a whole metre, gets metreColour.
constexpr double gridMetres = 0.5;

const QColor floorColour(0, 0, 0); // the station's view is black too
const QColor gridColour(40, 40, 40);
const QColor metreColour(70, 70, 70);
const QColor wallColour(150, 150, 150);
// Fills the wall the base stands against, only while its state is Wall.
const QColor metWallColour(220, 40, 40);
const QColor trailColour(0, 190, 230);
const QColor headingColour(255, 170, 0);

// Compares only what the paint methods draw; the trail is compared by its length alone.
bool sameView(const SimulatedBase::Snapshot &a, const SimulatedBase::Snapshot &b)
{
    return a.pose.position == b.pose.position && a.pose.heading == b.pose.heading && a.pose.state == b.pose.state
           && a.pose.wall == b.pose.wall && a.trail.size() == b.trail.size();
}

} // namespace

// The scale is the smaller of the two ratios, so the whole room fits: 4 x 3 m gives min(160, 160)
// = 160 px/m, and 8 x 3 m gives min(80, 160) = 80.
ArenaView::ArenaView(const ArenaSettings &arena, QWidget *parent)
    : QWidget(parent), arena_(arena),
      pixelsPerMetre_(std::min(roomPixelsWide / arena.width, roomPixelsHigh / arena.height)),
      picture_(QStringLiteral(":/pictures/base.bmp"))
{
    // The widget never resizes, so the scale stays valid; 4 x 3 m at 160 px/m gives 660 x 500.
    setFixedSize(sizeHint());
    // paintRoom fills the whole rect on every paint, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize ArenaView::sizeHint() const
{
    return {int(std::ceil(arena_.width * pixelsPerMetre_)) + 2 * wallPixels,
            int(std::ceil(arena_.height * pixelsPerMetre_)) + 2 * wallPixels};
}

void ArenaView::display(const SimulatedBase::Snapshot &snapshot)
{
    // Compared before storing, because shown_ is overwritten either way and the stored copy is
    // what the next paint draws.
    const bool changed = !sameView(snapshot, shown_);
    shown_ = snapshot;
    if (changed)
        update();
}

QPointF ArenaView::toScreen(Point p) const
{
    // At 160 px/m, the point (1, 0.5) maps to (170, 90).
    return {wallPixels + p.x * pixelsPerMetre_, wallPixels + p.y * pixelsPerMetre_};
}

void ArenaView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoom(painter);
    paintTrail(painter);
    paintBase(painter);
}

void ArenaView::paintRoom(QPainter &painter) const
{
    const QRectF floor(toScreen({0, 0}), toScreen({arena_.width, arena_.height}));
    // Wall colour fills everything, then the floor covers all but the border.
    painter.fillRect(rect(), wallColour);
    painter.fillRect(floor, floorColour);
    // Lines at each half metre strictly inside the room, each axis limited to its own extent: 4 x
    // 3 m gives verticals at 0.5 to 3.5 m and horizontals at 0.5 to 2.5 m.
    for (int i = 1; i * gridMetres < std::max(arena_.width, arena_.height); ++i) {
        const double at = i * gridMetres;
        painter.setPen(QPen(i % 2 == 0 ? metreColour : gridColour, 1));
        if (at < arena_.width)
            painter.drawLine(toScreen({at, 0}), toScreen({at, arena_.height}));
        if (at < arena_.height)
            painter.drawLine(toScreen({0, at}), toScreen({arena_.width, at}));
    }
    if (shown_.pose.state != BaseState::Wall)
        return;
    const double w = arena_.width;
    const double h = arena_.height;
    const QRectF outer = rect();
    // Each band runs a metre past the floor so that it covers the border's corners; the
    // intersection with the widget clips the excess.
    const QRectF wall = shown_.pose.wall == Wall::Left    ? QRectF(outer.topLeft(), toScreen({0, h + 1}))
                        : shown_.pose.wall == Wall::Right ? QRectF(toScreen({w, -1}), outer.bottomRight())
                        : shown_.pose.wall == Wall::Top   ? QRectF(outer.topLeft(), toScreen({w + 1, 0}))
                                                          : QRectF(toScreen({-1, h}), outer.bottomRight());
    painter.fillRect(wall.intersected(outer), metWallColour);
}

void ArenaView::paintTrail(QPainter &painter) const
{
    QPolygonF line;
    for (const Point &p : shown_.trail)
        line << toScreen(p);
    painter.setPen(QPen(trailColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(line);
}

void ArenaView::paintBase(QPainter &painter) const
{
    const Point at = shown_.pose.position;
    // A body rectangle centred on the position; the picture is scaled into it.
    const QRectF body(toScreen({at.x - bodyWidth / 2, at.y - bodyDepth / 2}),
                      toScreen({at.x + bodyWidth / 2, at.y + bodyDepth / 2}));
    painter.drawImage(body, picture_);
    // An arrow just in front of the body, the way it last moved.
    const Point h = shown_.pose.heading;
    // Half the larger body side plus 4 px, so the arrow starts just outside the body: 0.2 * 160 +
    // 4 = 36 px.
    const double reach = std::max(bodyWidth, bodyDepth) * 0.5 * pixelsPerMetre_ + 4;
    const QPointF centre = toScreen(at);
    const QPointF tip = centre + QPointF(h.x, h.y) * (reach + 12);
    const QPointF base = centre + QPointF(h.x, h.y) * reach;
    // The heading turned a quarter turn, 7 px long, gives the arrow a base 14 px wide.
    const QPointF side = QPointF(-h.y, h.x) * 7;
    painter.setPen(Qt::NoPen);
    painter.setBrush(headingColour);
    painter.drawPolygon(QPolygonF({tip, base + side, base - side}));
}

} // namespace sim
