/*
 * Pairs a picture with its drawing surface, a colour-keyed copy made by Restore, so that Draw
 * copies only the non-black pixels. A picture that failed to load yields no surface, and Restore
 * then fails.
 */
#include "TPictureCollectionItem.h"

#include <QPainter>

#include <utility>

namespace {

// Each picture has a single pattern, so only pattern 0 draws.
constexpr int patternCount = 1;
constexpr QRgb transparentColour = 0x000000;

// Alpha 0 where the picture is exactly black, opaque elsewhere, so a plain
// source-over copy is the colour-keyed copy.
QImage keyedSurface(const QImage &picture)
{
    QImage surface = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < surface.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(surface.scanLine(y));
        // For example, 0xFF000000 becomes 0, fully transparent, while 0xFF102030 keeps its colour
        // with its alpha forced to 0xFF.
        for (int x = 0; x < surface.width(); ++x)
            row[x] = (row[x] & RGB_MASK) == transparentColour ? 0 : row[x] | ~RGB_MASK;
    }
    return surface;
}

} // namespace

TPictureCollectionItem::TPictureCollectionItem(QImage picture) : picture_(std::move(picture)) {}

int TPictureCollectionItem::Width() const { return picture_.width(); }

int TPictureCollectionItem::Height() const { return picture_.height(); }

bool TPictureCollectionItem::Restore()
{
    // The surface is rebuilt from the kept picture at each restore, so a lost surface can be made
    // again.
    surface_ = picture_.isNull() ? QImage() : keyedSurface(picture_);
    return !surface_.isNull();
}

void TPictureCollectionItem::Draw(QImage &dest, int x, int y, int pattern) const
{
    // Nothing is drawn before a successful Restore, or for an unknown pattern.
    if (surface_.isNull() || pattern < 0 || pattern >= patternCount)
        return;
    // A picture lying wholly outside the destination is skipped without creating a painter. A
    // picture that is only partly outside is clipped by the painter.
    if (!dest.rect().intersects(QRect(x, y, surface_.width(), surface_.height())))
        return;
    QPainter painter(&dest);
    painter.drawImage(x, y, surface_);
}
