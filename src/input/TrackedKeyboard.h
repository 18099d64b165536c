#pragma once

#include "input/InputDevice.h"
#include "input/KeyBindings.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

// The keyboard where the platform offers no key-state query (offscreen,
// Wayland): follows the presses and releases of bound keys that reach the
// application, and forgets every key when the main window loses the front,
// since the releases then go elsewhere. It only watches: every key event
// goes on to its window as usual.
class TrackedKeyboard final : public QObject, public InputDevice {
public:
    explicit TrackedKeyboard(QWidget *mainWindow);
    ~TrackedKeyboard() override;

    void addHeldStates(TDXInputStates &states) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHeld(PlatformKey key, bool held);
    void forgetAll();

    QPointer<QWidget> mainWindow_;
    BoundKeys bound_;
    std::vector<bool> held_; // one flag per entry of bound_
};
