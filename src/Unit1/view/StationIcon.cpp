#include "Unit1/view/StationIcon.h"

#include "Unit1/view/PictureKey.h"

#include <QPainter>
#include <QPixmap>

namespace {

constexpr int windowIconSizes[] = {16, 32, 48, 128};

} // namespace

QImage stationIcon(const QImage &picture, int size)
{
    // Scaling the premultiplied form keeps the edges from picking up the
    // colour of the transparent pixels.
    const QImage scaled = keyedPicture(picture).scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return icon;
}

QIcon stationWindowIcon(const QImage &picture)
{
    QIcon icon;
    for (const int size : windowIconSizes)
        icon.addPixmap(QPixmap::fromImage(stationIcon(picture, size)));
    return icon;
}
