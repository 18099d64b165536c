#pragma once

#include <QString>

struct _SDL_Joystick;

// A pad that exists only in SDL (its virtual joystick driver), seen by the
// game-controller layer as a pad with every standard button and axis:
// button and axis numbers are SDL's SDL_CONTROLLER_BUTTON_* and
// SDL_CONTROLLER_AXIS_*. For tests, and the test seam of TestPadFifo.
class VirtualPad {
public:
    explicit VirtualPad(const QString &name = QStringLiteral("Manette virtuelle"));
    ~VirtualPad();
    VirtualPad(const VirtualPad &) = delete;
    VirtualPad &operator=(const VirtualPad &) = delete;

    bool attached() const { return joystick_ != nullptr; }
    void detach();
    void setAxis(int axis, int value);
    void setButton(int button, bool held);

private:
    bool started_ = false;
    _SDL_Joystick *joystick_ = nullptr;
};
