#pragma once

#include <QSize>

// The station's window has one size. A screen too small for it at the scale
// Qt gives that screen (QT_SCALE_FACTOR=2 on 1280 x 800, say) would leave
// the panel's buttons beyond its edges, out of reach: such a screen, and any
// screen plugged in later, is given the largest smaller scale at which the
// whole window and a window manager's frame fit in its available area. The
// window and the view keep their proportions; the view then draws at the
// reduced scale's resolution.
void fitScreensTo(QSize windowSize);
