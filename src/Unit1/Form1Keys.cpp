#include "Unit1/Form1.h"

#include "Unit1/ErrorBox.h"
#include "Unit1/view/TDXDraw.h"
#include "input/QtKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

// Every key and click of the application passes here first: the stop keys,
// the steering keys kept off the panel, Enter in the chat line, and the
// operator's input that resumes the ticks after a failed one.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (takeStopKeys(watched, event) || keepSteeringKeyOffPanel(watched, event))
        return true;
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        if (!typed.isEmpty())
            runHandler([&] { Edit1KeyPress(typed.front()); });
    }
    if (tickFailed_ && isOperatorInputHere(watched, event))
        resumeAfterOperatorInput(event->type());
    return QWidget::eventFilter(watched, event);
}

// The stop key works whatever holds the focus, an edit or any number of
// error boxes included: it is seen as it reaches the focused window, before
// any control, and once (a key a control ignores goes on to its parents),
// and a box's own Escape still closes the box afterwards. The reset key is
// another, so that no stop ever lifts the latch it makes.
// This station's window, or a box over it or over another box of it:
// another station's window in this process (the tests have two) has its
// own stop key.
bool TForm1::isThisWindowOrItsBox(QObject *watched) const
{
    for (const auto *window = qobject_cast<const QWindow *>(watched); window; window = window->transientParent())
        if (window == windowHandle())
            return true;
    return false;
}

bool TForm1::takeStopKeys(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isThisWindowOrItsBox(watched))
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (key.isAutoRepeat())
        return false;
    if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) {
        runHandler([this] { emergencyStop(); });
        return false;
    }
    if (key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_R)
        && (stopLatched_ || stopPolicy_->locked())) {
        resetStop();
        return true;
    }
    return false;
}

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
