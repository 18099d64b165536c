/*
 * Makes the colour-keyed copy of a picture: premultiplied, with pure black turned transparent.
 */
#include "Unit1/view/PictureKey.h"

namespace {

constexpr QRgb transparentColour = 0x000000;

} // namespace

QImage keyedPicture(const QImage &picture)
{
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < keyed.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(keyed.scanLine(y));
        // Only the RGB bits are compared, so black of any alpha becomes transparent, and every
        // other pixel is made fully opaque.
        for (int x = 0; x < keyed.width(); ++x)
            row[x] = (row[x] & RGB_MASK) == transparentColour ? 0 : row[x] | ~RGB_MASK;
    }
    return keyed;
}
