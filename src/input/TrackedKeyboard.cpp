#include "TrackedKeyboard.h"

#include "VirtualKeyNames.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

std::vector<PlatformKey> qtKeysOf(VirtualKey vk)
{
    std::vector<PlatformKey> keys;
    for (QKeyCombination k : namesOf(vk).qtKeys)
        if (k.key() != Qt::Key_unknown)
            keys.push_back(PlatformKey(k.toCombined()));
    return keys;
}

// Shift, Control and the rest do not change which key is held; only the
// keypad flag tells keypad 8 from the main row's 8.
PlatformKey platformKeyOf(const QKeyEvent &e)
{
    const auto keypadFlag = e.modifiers() & Qt::KeypadModifier;
    return PlatformKey(QKeyCombination(keypadFlag, Qt::Key(e.key())).toCombined());
}

} // namespace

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
        if (!key.isAutoRepeat())
            setHeld(platformKeyOf(key), event->type() == QEvent::KeyPress);
        break;
    }
    case QEvent::WindowDeactivate:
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
    for (std::size_t i = 0; i < bound_.size(); ++i)
        if (bound_[i].key == key)
            held_[i] = held;
}

void TrackedKeyboard::forgetAll() { std::fill(held_.begin(), held_.end(), false); }
