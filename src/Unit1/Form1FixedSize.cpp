#include "Form1.h"

#include "Layout.h"

#include <QTimer>
#include <QWindow>

// The window has one size and offers no maximise. A display system may
// maximise it all the same (Qt's own title bar on Wayland draws the button
// whatever the window's flags say), and a compositor that is refused the
// size it gives a maximised window ends the connection, and the program
// with it. So the window takes the size it is given, asks at once to be
// restored, and takes its one size back once the display system has
// restored it: never earlier, or it would refuse the size again.
void TForm1::keepOneSize()
{
    QWindow *window = windowHandle();
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        if (state != Qt::WindowMaximized && state != Qt::WindowFullScreen)
            return;
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTimer::singleShot(0, this, &QWidget::showNormal);
    });
    const QSize oneSize(formClientWidth, formClientHeight);
    auto restored = [this, window, oneSize] {
        if (window->size() == oneSize && maximumSize() != oneSize)
            setFixedSize(oneSize);
    };
    connect(window, &QWindow::widthChanged, this, restored);
    connect(window, &QWindow::heightChanged, this, restored);
}
