/*
 * Follows held keys from key events: it installs itself as an application-wide event filter, marks
 * bound keys as pressed or released, and clears every key when the main window is deactivated.
 * addHeldStates() reports the keys that are marked.
 */
#include "input/TrackedKeyboard.h"

#include "input/QtKeys.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

// held_ is index-parallel to bound_, so it is sized from bound_ here.
TrackedKeyboard::TrackedKeyboard(QWidget *mainWindow)
    : mainWindow_(mainWindow), bound_(bindKeys(qtKeysOf)), held_(bound_.size(), false)
{
    qApp->installEventFilter(this);
}

TrackedKeyboard::~TrackedKeyboard() { qApp->removeEventFilter(this); }

void TrackedKeyboard::addHeldStates(TDXInputStates &states)
{
    for (std::size_t i = 0; i < bound_.size(); ++i)
        if (held_[i])
            states.insert(bound_[i].state);
}

bool TrackedKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        // Auto-repeat events are skipped; only the real press and the real release change the
        // state.
        if (!key.isAutoRepeat())
            setHeld(platformKeyOf(key), event->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::WindowDeactivate:
        // Once the window is gone, the QPointer reads null and no deactivation matches it.
        if (watched == mainWindow_)
            forgetAll();
        break;
    default:
        break;
    }
    return false;
}

void TrackedKeyboard::setHeld(PlatformKey key, bool held)
{
    // Every entry bound to this key is updated, since one key may carry several states.
    for (std::size_t i = 0; i < bound_.size(); ++i)
        if (bound_[i].key == key)
            held_[i] = held;
}

void TrackedKeyboard::forgetAll() { std::fill(held_.begin(), held_.end(), false); }
