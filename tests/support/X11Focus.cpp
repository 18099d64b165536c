/*
 * Moves the X focus through a second X connection, then waits for Qt's application state to
 * follow.
 */
#include "tests/support/X11Focus.h"

#include <QGuiApplication>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

void moveX11Focus(QWidget *window)
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // With no display to connect to, the focus is left where it is.
    if (xcb_connection_has_error(other)) {
        xcb_disconnect(other);
        return;
    }
    // A null window targets the first screen's root.
    const xcb_window_t target =
        window ? xcb_window_t(window->winId()) : xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, target, XCB_CURRENT_TIME);
    // A round trip: the focus has moved when the server answers.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
}

bool applicationBecomes(Qt::ApplicationState state)
{
    // Processes events until the state matches, and gives up after 3000 ms.
    return QTest::qWaitFor([state] { return QGuiApplication::applicationState() == state; }, 3000);
}
