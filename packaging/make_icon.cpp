// Makes the menu icon from the picture the view draws: its black becomes
// transparent, as it does in the view, and the picture is scaled to fit a
// square of SIZE pixels, centred, since icon themes expect square icons.
//   make_icon PICTURE.bmp SIZE OUTPUT.png

#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fputs("usage: make_icon PICTURE SIZE OUTPUT.png\n", stderr);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[3]);
    bool sizeOk = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
    if (!sizeOk || size <= 0) {
        std::fprintf(stderr, "make_icon: bad size '%s'\n", argv[2]);
        return 2;
    }

    QImage picture(input);
    if (picture.isNull()) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    // As an alpha channel the mask is opaque where it is set: everywhere but
    // where the picture is exactly black.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    picture.setAlphaChannel(picture.createMaskFromColor(qRgb(0, 0, 0), Qt::MaskOutColor));
    // Scaling the premultiplied form keeps the edges from picking up the
    // colour of the transparent pixels.
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    painter.end();

    if (!icon.save(output, "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
