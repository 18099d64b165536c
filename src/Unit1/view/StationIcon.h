#pragma once

#include <QIcon>
#include <QImage>

// The station's icon is the picture of the base, keyed as the view draws it
// and scaled to fit a square, centred: the menu entry's icons are made with it
// at build time, and the window's at start.
QImage stationIcon(const QImage &picture, int size);

// The window's icon, in the sizes window managers commonly show.
QIcon stationWindowIcon(const QImage &picture);
