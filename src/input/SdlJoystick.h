#pragma once

#include "input/InputDevice.h"

#include <memory>

struct _SDL_Joystick;

// The joystick through SDL's joystick subsystem alone: X and Y steer by the
// axis rule, buttons 1 to 32 hold the button states; Z, hats and balls hold
// nothing.
class SdlJoystick final : public InputDevice {
public:
    // Takes over an opened joystick and one reference to the subsystem.
    explicit SdlJoystick(_SDL_Joystick *joystick);
    ~SdlJoystick() override;
    SdlJoystick(const SdlJoystick &) = delete;
    SdlJoystick &operator=(const SdlJoystick &) = delete;

    void addHeldStates(TDXInputStates &states) override;

private:
    void addAxisStates(TDXInputStates &states) const;
    void addButtonStates(TDXInputStates &states) const;

    _SDL_Joystick *joystick_;
    int buttons_; // those that map to a state, at most 32
};

// The joystick at DXInputSettings::JoystickID among those present now, or
// null: none present (silently), or it fails to open (one line on standard
// error). Opened once; a joystick attached later is never looked for.
std::unique_ptr<InputDevice> openFirstJoystick();
