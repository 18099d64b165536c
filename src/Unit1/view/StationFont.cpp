#include "Unit1/view/StationFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {
constexpr int characterHeightPixels = 11;
// The layout was drawn for a face narrower than this one: at full width the
// longest captions would not fit their controls.
constexpr int widthPercent = 92;
} // namespace

QFont stationFont()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/station-sans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    QFont font(family);
    font.setPixelSize(characterHeightPixels);
    font.setStretch(widthPercent);
    return font;
}
