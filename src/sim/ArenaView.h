#pragma once

#include "sim/SimulatedBase.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

namespace sim {

// The room from above, drawn to scale: its walls, a grid of half metres,
// the trail, and the base's picture with its heading.
class ArenaView : public QWidget {
public:
    ArenaView(const ArenaSettings &arena, QWidget *parent);

    // What the next paint shows; repaints when it differs from what is shown.
    void display(const SimulatedBase::Snapshot &snapshot);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointF toScreen(Point p) const;
    void paintRoom(QPainter &painter) const;
    void paintTrail(QPainter &painter) const;
    void paintBase(QPainter &painter) const;

    ArenaSettings arena_;
    double pixelsPerMetre_;
    QImage picture_;
    SimulatedBase::Snapshot shown_;
};

} // namespace sim
