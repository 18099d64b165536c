#include "Unit1/Form1.h"

#include "Unit1/Layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

constexpr QSize oneSize(formClientWidth, formClientHeight);

// A Wayland compositor may maximise any window, whatever its size hints say
// (weston does so on Super+Shift+M), and ends the connection, and the
// program with it, when the window then keeps a smaller size. Qt bounds
// every size the compositor gives by the window's maximum, so there the
// window has no maximum: it takes the compositor's size and gives it back.
bool compositorMayForceASize() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// The states in which the window must take the size it is given.
bool takesAnySize(Qt::WindowStates states) { return states & (Qt::WindowMaximized | Qt::WindowFullScreen); }

} // namespace

void TForm1::holdOneSize()
{
    if (!compositorMayForceASize()) {
        setFixedSize(oneSize);
        return;
    }
    setMinimumSize(oneSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(oneSize);
}

// The window has one size and offers no maximise. A display system may
// maximise it all the same (Qt's own title bar on Wayland draws the button
// whatever the window's flags say), and a compositor that is refused the
// size it gives a maximised window ends the connection. So the window takes
// the size it is given, asks at once to be restored, and takes its one size
// back once the display system has restored it: never earlier, or it would
// refuse the size again.
// The same title bar lets the operator drag its edges, and the compositor
// then offers other sizes to the window in its normal state, where it may
// take a smaller one: it takes its one size back as soon as Qt has taken
// the offered one. Only a size that came in the normal state is declined:
// after the request to be restored, the window is normal on its side while
// the compositor has it maximised until it says otherwise.
void TForm1::keepOneSize()
{
    QWindow *window = windowHandle();
    connect(window, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
        if (!takesAnySize(state))
            return;
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        QTimer::singleShot(0, this, &QWidget::showNormal);
    });
    auto declineResize = [this, window] {
        if (!takesAnySize(window->windowStates()) && window->size() != oneSize)
            resize(oneSize);
    };
    auto sizeChanged = [this, window, declineResize] {
        if (window->size() == oneSize)
            holdOneSize();
        else if (!takesAnySize(window->windowStates()))
            QTimer::singleShot(0, this, declineResize);
    };
    connect(window, &QWindow::widthChanged, this, sizeChanged);
    connect(window, &QWindow::heightChanged, this, sizeChanged);
}

// Within the screen's available area (no panel or dock over the window's
// title bar), on the screen the window opened on.
void TForm1::placeOnScreen()
{
    const QRect area = screen()->availableGeometry();
    const QSize outer = frameGeometry().size();
    if (placement_ == Placement::TopLeft)
        move(area.topLeft());
    else
        move(centredOrigin(area.left(), area.width(), outer.width()),
             centredOrigin(area.top(), area.height(), outer.height()));
}
