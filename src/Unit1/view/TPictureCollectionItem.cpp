#include "Unit1/view/TPictureCollectionItem.h"

#include "Unit1/view/PictureKey.h"

#include <QPainter>

#include <utility>

namespace {

constexpr int patternCount = 1;

} // namespace

TPictureCollectionItem::TPictureCollectionItem(QImage picture) : picture_(std::move(picture)) {}

int TPictureCollectionItem::Width() const { return picture_.width(); }

int TPictureCollectionItem::Height() const { return picture_.height(); }

bool TPictureCollectionItem::Restore()
{
    // Keyed, a plain source-over copy is the colour-keyed copy.
    surface_ = picture_.isNull() ? QImage() : keyedPicture(picture_);
    return !surface_.isNull();
}

void TPictureCollectionItem::Draw(QImage &dest, int x, int y, int pattern) const
{
    if (surface_.isNull() || pattern < 0 || pattern >= patternCount)
        return;
    const QRectF destArea(QPointF(0, 0), dest.deviceIndependentSize());
    if (!destArea.intersects(QRectF(x, y, surface_.width(), surface_.height())))
        return;
    QPainter painter(&dest);
    // On a surface of more pixels than the view, the picture is scaled up
    // smoothly rather than in blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, dest.devicePixelRatio() != 1);
    painter.drawImage(x, y, surface_);
}
