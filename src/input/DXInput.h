#pragma once

#include "input/DXInputStates.h"
#include "input/InputDevice.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

// The direction input: the keyboard and the first joystick, opened once at
// creation and sampled at every Update while the main window is in front.
class TDXInput : public QObject {
    Q_OBJECT
public:
    explicit TDXInput(QWidget *mainWindow, QObject *parent = nullptr);
    ~TDXInput() override;

    // Samples the joystick, then the keyboard, and makes States their union;
    // an empty set while the main window is not the foreground window.
    void Update();
    // The states held at the last Update; empty before the first.
    const TDXInputStates &States() const;
    // The part of them that each device held.
    const TDXInputStates &KeyboardStates() const { return keyboardStates_; }
    const TDXInputStates &JoystickStates() const { return joystickStates_; }
    // Empties States without sampling any device, for a frame in which
    // nothing reads them.
    void clearStates();

private:
    bool mainWindowInFront() const;

    QPointer<QWidget> mainWindow_;
    std::unique_ptr<InputDevice> joystick_; // null: none, or it failed to open
    std::unique_ptr<InputDevice> keyboard_; // null: it failed to open
    TDXInputStates states_;
    TDXInputStates keyboardStates_;
    TDXInputStates joystickStates_;
};
