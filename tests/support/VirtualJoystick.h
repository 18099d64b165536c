#pragma once

#include <SDL.h>

#include <cstdint>

// No joystick of the machine's own is present, which could take part in a
// test of virtual ones.
inline bool noJoystickPresent()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return false;
    const bool none = SDL_NumJoysticks() == 0;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return none;
}

// A virtual joystick with X, Y and Z, 33 buttons and a hat, the only one
// present while the test runs: a plain joystick, for which SDL has no
// game-controller mapping (pads with one: input/VirtualPad.h).
class VirtualJoystick {
public:
    static constexpr int axes = 3, buttons = 33, hats = 1;

    VirtualJoystick()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        if (!started_ || SDL_NumJoysticks() != 0)
            return;
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
        if (index_ >= 0)
            joystick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualJoystick()
    {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        detach();
        if (started_)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool attached() const { return joystick_ != nullptr; }
    void detach()
    {
        if (index_ >= 0)
            SDL_JoystickDetachVirtual(index_);
        index_ = -1;
    }

    struct Pose {
        std::int16_t x = 0, y = 0, z = 0;
        Uint8 hat = SDL_HAT_CENTERED;
        int button = 0; // 1-based, 0 for none
    };
    void set(const Pose &p)
    {
        SDL_JoystickSetVirtualAxis(joystick_, 0, p.x);
        SDL_JoystickSetVirtualAxis(joystick_, 1, p.y);
        SDL_JoystickSetVirtualAxis(joystick_, 2, p.z);
        SDL_JoystickSetVirtualHat(joystick_, 0, p.hat);
        for (int b = 0; b < buttons; ++b)
            SDL_JoystickSetVirtualButton(joystick_, b, b + 1 == p.button);
    }

private:
    bool started_ = false;
    int index_ = -1;
    SDL_Joystick *joystick_ = nullptr;
};
