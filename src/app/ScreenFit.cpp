#include "app/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/private/qhighdpiscaling_p.h>

#include <algorithm>

namespace {

// Room left for a window manager's title bar and borders, in the screen's
// own pixels: the frame is drawn by the window manager, which Qt does not scale.
constexpr QSize frameAllowance(16, 48);

// The scale, at most 1, by which the screen's factor must be multiplied for
// WINDOW and its frame to fit in the screen's available area.
qreal shrinkToFit(const QScreen &screen, QSize window)
{
    const qreal scale = QHighDpiScaling::factor(&screen);
    const QSizeF room = QSizeF(screen.availableGeometry().size()) * scale - QSizeF(frameAllowance);
    const QSizeF needed = QSizeF(window) * scale;
    return std::min({qreal(1), room.width() / needed.width(), room.height() / needed.height()});
}

// Qt multiplies a screen's own factor by the factor shared by all screens
// (QT_SCALE_FACTOR), which it keeps to itself: the factor a first setting
// gives shows the shared one.
void setScreenScale(QScreen &screen, qreal scale)
{
    QHighDpiScaling::setScreenFactor(&screen, scale);
    const qreal shared = QHighDpiScaling::factor(&screen) / scale;
    QHighDpiScaling::setScreenFactor(&screen, scale / shared);
}

void fit(QScreen &screen, QSize window)
{
    if (const qreal shrink = shrinkToFit(screen, window); shrink < 1)
        setScreenScale(screen, QHighDpiScaling::factor(&screen) * shrink);
}

} // namespace

void fitScreensTo(QSize windowSize)
{
    for (QScreen *screen : QGuiApplication::screens())
        fit(*screen, windowSize);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp,
                     [windowSize](QScreen *screen) { fit(*screen, windowSize); });
}
