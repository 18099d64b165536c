// Makes the menu icon from the picture the view draws, the same way the
// window's icon is made (StationIcon.h), as a square PNG of SIZE pixels.
//   make_icon PICTURE.bmp SIZE OUTPUT.png

#include "Unit1/view/StationIcon.h"

#include <QImage>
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

    const QImage picture(input);
    if (picture.isNull()) {
        std::fprintf(stderr, "make_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!stationIcon(picture, size).save(output, "PNG")) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
