// Draws the top view of the base and writes it as the uncompressed 24-bit
// BMP the view loads (assets/base.bmp). Run by hand when the picture
// changes; its output is committed:
//   make_base_picture assets/base.bmp
//
// The view treats exact black as transparent, so the picture is made to hold
// exact black in two places only: the background around the base and a
// four-pixel slot in the plate near its top edge. Everything else keeps a
// component of 17 or more, and the background is trimmed pixel by pixel to
// its fixed size of 7,736 pixels.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

constexpr int pictureWidth = 183;
constexpr int pictureHeight = 172;
constexpr int backgroundPixels = 7736; // with the slot: 7,740 exactly black pixels
constexpr int darkestComponent = 17;
constexpr QPoint slotStart(90, 12);
constexpr int slotLength = 4;

const QColor plateYellow(232, 196, 38);
const QColor plateEdge(178, 142, 22);
const QColor tyre(28, 28, 30);
const QColor tread(52, 52, 56);
const QColor hub(150, 150, 156);
const QColor boardGreen(28, 118, 52);
const QColor boardEdge(18, 78, 34);
const QColor trace(70, 160, 90);
const QColor chipBody(34, 34, 38);
const QColor pinSilver(196, 196, 200);
const QColor displayFrame(40, 40, 46);
const QColor displayGlass(128, 196, 64);
const QColor displayInk(24, 44, 110);
const QColor connectorBody(214, 214, 218);
const QColor connectorHole(64, 64, 70);
const QColor casterBlack(24, 24, 26);
const QColor screwGrey(120, 120, 126);

void fillRect(QPainter &p, const QRect &r, const QColor &c) { p.fillRect(r, c); }

void drawWheel(QPainter &p, int left)
{
    const QRect tyreRect(left, 0, 26, 62);
    fillRect(p, tyreRect, tyre);
    for (int y = tyreRect.top() + 3; y < tyreRect.bottom(); y += 5)
        fillRect(p, QRect(left + 2, y, 22, 2), tread);
    fillRect(p, QRect(left + 9, 24, 8, 14), hub);
}

void drawPlate(QPainter &p)
{
    const QRect plate(26, 10, 131, 144);
    p.setPen(plateEdge);
    p.setBrush(plateYellow);
    p.drawRoundedRect(plate, 10, 10);
    for (const QPoint &c : {QPoint(32, 16), QPoint(150, 16), QPoint(32, 150), QPoint(150, 150)}) {
        p.setPen(Qt::NoPen);
        p.setBrush(screwGrey);
        p.drawEllipse(c, 3, 3);
    }
    // the slot of the cable tie near the front edge: the picture's only dark hole
    fillRect(p, QRect(slotStart.x() - 2, slotStart.y() - 2, slotLength + 4, 5), plateEdge);
}

void drawCharacterDisplay(QPainter &p, const QRect &area)
{
    fillRect(p, area, displayFrame);
    const QRect glass = area.adjusted(4, 4, -4, -4);
    fillRect(p, glass, displayGlass);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 8; ++col)
            if ((row * 8 + col) % 5 != 3)
                fillRect(p, QRect(glass.left() + 3 + col * 7, glass.top() + 3 + row * 10, 5, 7), displayInk);
}

void drawChip(QPainter &p, const QRect &body)
{
    for (int x = body.left() + 1; x < body.right(); x += 3) {
        fillRect(p, QRect(x, body.top() - 2, 1, 2), pinSilver);
        fillRect(p, QRect(x, body.bottom() + 1, 1, 2), pinSilver);
    }
    fillRect(p, body, chipBody);
}

void drawBoard(QPainter &p)
{
    const QRect board(48, 26, 100, 100);
    fillRect(p, board, boardEdge);
    fillRect(p, board.adjusted(2, 2, -2, -2), boardGreen);
    p.setPen(QPen(trace, 1));
    for (int y = 86; y < 120; y += 6)
        p.drawLine(54, y, 140, y);
    drawCharacterDisplay(p, QRect(56, 32, 66, 32));
    drawChip(p, QRect(58, 94, 30, 10));
    drawChip(p, QRect(100, 94, 20, 10));
    drawChip(p, QRect(126, 74, 14, 26));
}

void drawConnectors(QPainter &p)
{
    for (int i = 0; i < 7; ++i) {
        const QRect body(12, 62 + i * 13, 14, 10);
        fillRect(p, body, connectorBody);
        fillRect(p, QRect(body.left() + 3, body.top() + 3, 3, 4), connectorHole);
        fillRect(p, QRect(body.left() + 8, body.top() + 3, 3, 4), connectorHole);
    }
}

void drawWires(QPainter &p)
{
    const std::array<QColor, 7> colours{QColor(220, 32, 32),  QColor(40, 72, 220), QColor(250, 250, 250),
                                        QColor(240, 130, 20), QColor(40, 190, 70), QColor(150, 60, 190),
                                        QColor(60, 60, 64)};
    for (int i = 0; i < int(colours.size()); ++i) {
        const int y = 67 + i * 13;
        const QPolygon wire({QPoint(26, y), QPoint(36 + i, y), QPoint(36 + i, 128 - i * 2),
                             QPoint(60 + i * 12, 128 - i * 2), QPoint(60 + i * 12, 124)});
        p.setPen(QPen(colours[i], 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        p.drawPolyline(wire);
    }
}

void drawCaster(QPainter &p)
{
    fillRect(p, QRect(74, 150, 36, 22), casterBlack);
    fillRect(p, QRect(80, 156, 24, 3), tread);
}

QImage drawBase()
{
    QImage image(pictureWidth, pictureHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    drawWheel(p, 0);
    drawWheel(p, pictureWidth - 26);
    drawPlate(p);
    drawBoard(p);
    drawConnectors(p);
    drawWires(p);
    drawCaster(p);
    return image;
}

bool isBlack(const QImage &image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; }

// The exact-black pixels reachable from the picture's border, four-connected.
std::vector<bool> backgroundMask(const QImage &image)
{
    const int w = image.width(), h = image.height();
    std::vector<bool> seen(std::size_t(w * h), false);
    std::deque<QPoint> open;
    for (int x = 0; x < w; ++x)
        open.insert(open.end(), {QPoint(x, 0), QPoint(x, h - 1)});
    for (int y = 0; y < h; ++y)
        open.insert(open.end(), {QPoint(0, y), QPoint(w - 1, y)});
    while (!open.empty()) {
        const QPoint q = open.front();
        open.pop_front();
        if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h)
            continue;
        const std::size_t i = std::size_t(q.y() * w + q.x());
        if (seen[i] || !isBlack(image, q.x(), q.y()))
            continue;
        seen[i] = true;
        open.insert(open.end(), {q + QPoint(1, 0), q - QPoint(1, 0), q + QPoint(0, 1), q - QPoint(0, 1)});
    }
    return seen;
}

// A dark pixel of the base would vanish with the background: lift it.
void liftDarkPixels(QImage &image, const std::vector<bool> &background)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (!background[std::size_t(y * image.width() + x)]
                && std::max({c.red(), c.green(), c.blue()}) < darkestComponent)
                image.setPixelColor(x, y, QColor(darkestComponent + 7, darkestComponent + 7, darkestComponent + 9));
        }
}

int count(const std::vector<bool> &mask) { return int(std::count(mask.begin(), mask.end(), true)); }

// Pixels on the outline between background and base, in reading order: on
// the background side (background pixels next to the base that still have two
// background neighbours, so the background stays in one piece) or on the
// base side.
std::vector<QPoint> outline(const QImage &image, const std::vector<bool> &background, bool backgroundSide)
{
    std::vector<QPoint> points;
    const int w = image.width(), h = image.height();
    auto inBackground = [&](int x, int y) {
        return x < 0 || y < 0 || x >= w || y >= h || background[std::size_t(y * w + x)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (inBackground(x, y) != backgroundSide)
                continue;
            const int backgroundNeighbours =
                inBackground(x - 1, y) + inBackground(x + 1, y) + inBackground(x, y - 1) + inBackground(x, y + 1);
            if (backgroundSide ? backgroundNeighbours < 4 && backgroundNeighbours >= 2 : backgroundNeighbours > 0)
                points.push_back(QPoint(x, y));
        }
    return points;
}

// Moves the outline by single pixels, spread evenly along it, until the
// background has its exact size.
void trimBackground(QImage &image)
{
    std::vector<bool> background = backgroundMask(image);
    int excess = count(background) - backgroundPixels;
    while (excess != 0) {
        const bool grow = excess < 0;
        const std::vector<QPoint> candidates = outline(image, background, !grow);
        const int steps = std::min<int>(std::abs(excess), int(candidates.size()));
        for (int k = 0; k < steps; ++k) {
            const QPoint q = candidates[std::size_t(k) * candidates.size() / std::size_t(steps)];
            image.setPixelColor(q, grow ? QColor(Qt::black) : plateEdge);
        }
        background = backgroundMask(image);
        excess = count(background) - backgroundPixels;
    }
}

void cutSlot(QImage &image)
{
    for (int i = 0; i < slotLength; ++i)
        image.setPixel(slotStart + QPoint(i, 0), qRgb(0, 0, 0));
}

void putLittleEndian(std::vector<std::uint8_t> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// The file layout written by hand: 14-byte file header, 40-byte
// BITMAPINFOHEADER, rows bottom-up in blue-green-red padded to four bytes.
std::vector<std::uint8_t> encodeBmp(const QImage &image)
{
    const int rowBytes = (image.width() * 3 + 3) / 4 * 4;
    const std::uint32_t imageBytes = std::uint32_t(rowBytes * image.height());
    constexpr std::uint32_t headersBytes = 14 + 40;
    std::vector<std::uint8_t> out{'B', 'M'};
    putLittleEndian(out, headersBytes + imageBytes, 4);
    putLittleEndian(out, 0, 4);            // reserved
    putLittleEndian(out, headersBytes, 4); // offset of the pixels
    putLittleEndian(out, 40, 4);           // information header size
    putLittleEndian(out, std::uint32_t(image.width()), 4);
    putLittleEndian(out, std::uint32_t(image.height()), 4); // positive: bottom-up
    putLittleEndian(out, 1, 2);                             // planes
    putLittleEndian(out, 24, 2);                            // bits per pixel
    putLittleEndian(out, 0, 4);                             // BI_RGB, no compression
    putLittleEndian(out, imageBytes, 4);
    putLittleEndian(out, 0, 4); // no resolution given
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4); // no colour table
    putLittleEndian(out, 0, 4);
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            out.insert(out.end(), {std::uint8_t(qBlue(c)), std::uint8_t(qGreen(c)), std::uint8_t(qRed(c))});
        }
        out.resize(out.size() + std::size_t(rowBytes - image.width() * 3), 0);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_base_picture OUTPUT.bmp\n");
        return 2;
    }
    QImage image = drawBase();
    liftDarkPixels(image, backgroundMask(image));
    trimBackground(image);
    cutSlot(image);
    const std::vector<std::uint8_t> bytes = encodeBmp(image);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly)
        || file.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size())) {
        std::fprintf(stderr, "make_base_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
