#include "Unit1/Form1.h"

#include "Unit1/view/TDXDraw.h"
#include "input/QtKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>

// While keyboard steering is on, a direction key is an order for the base.
// Left to a push button or a radio button that holds the focus, the toolkit
// would also act on it: move the focus, or move the check to the next mode
// or role. Such a key goes to the view instead, which acts on no key; every
// application-wide watcher of key events (the tracked keyboard among them)
// still sees it there. The edits and the memo get their keys as always.
bool TForm1::keepSteeringKeyOffPanel(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || button->window() != this || !keyboardSteering())
        return false;
    if (!isDirectionKey(static_cast<const QKeyEvent &>(*event)))
        return false;
    QCoreApplication::sendEvent(DXDraw, event);
    event->accept();
    return true;
}
