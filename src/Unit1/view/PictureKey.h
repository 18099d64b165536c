#pragma once

#include <QImage>

// The picture of the base is keyed on black: where it is exactly black it is
// transparent, everywhere else opaque. The view draws it so, and the icons
// are made from it so. The result is premultiplied, ready to be drawn.
QImage keyedPicture(const QImage &picture);
