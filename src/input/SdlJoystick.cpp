/*
 * Opens the joystick at the configured position and reads its X and Y axes, through axisReading,
 * as direction states and its buttons as button states. openFirstJoystick starts SDL's joystick
 * subsystem for each joystick it returns, and the destructor quits it. Each sample updates SDL's
 * state before reading it.
 */
#include "input/SdlJoystick.h"

#include "input/JoystickAxis.h"
#include "posix/LogLine.h"

#include <QtGlobal>
#include <SDL.h>

#include <algorithm>

namespace {

constexpr int axisX = 0;
constexpr int axisY = 1;
// InputButton1 to InputButton32 make 32 states; any further buttons on the joystick are not read.
constexpr int stateButtons = InputButton32 - InputButton1 + 1;

// SDL must not take over the process's signals, must not fill an event
// queue nobody drains, and must keep reading while another program has the
// keyboard focus: the foreground rule is the direction input's own.
bool startJoystickSubsystem()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        logLine("cannot start the joystick subsystem: %s", SDL_GetError());
        return false;
    }
    // With joystick events ignored, nothing refreshes the state on its own, so addHeldStates calls
    // SDL_JoystickUpdate first.
    SDL_JoystickEventState(SDL_IGNORE);
    return true;
}

void addDirections(TDXInputStates &states, int reading, TDXInputState negative, TDXInputState positive)
{
    if (reading < 0)
        states.insert(negative);
    else if (reading > 0)
        states.insert(positive);
}

} // namespace

// Clamping turns SDL's negative error count into 0 buttons and caps the count at 32.
SdlJoystick::SdlJoystick(SDL_Joystick *joystick)
    : joystick_(joystick), buttons_(std::clamp(SDL_JoystickNumButtons(joystick), 0, stateButtons))
{
}

SdlJoystick::~SdlJoystick()
{
    SDL_JoystickClose(joystick_);
    // Balances the SDL_InitSubSystem call that openFirstJoystick made for this joystick.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlJoystick::addHeldStates(TDXInputStates &states)
{
    SDL_JoystickUpdate();
    // A joystick unplugged since it was opened adds nothing.
    if (!SDL_JoystickGetAttached(joystick_))
        return;
    addAxisStates(states);
    addButtonStates(states);
}

void SdlJoystick::addAxisStates(TDXInputStates &states) const
{
    const int x = axisReading(SDL_JoystickGetAxis(joystick_, axisX), DXInputSettings::JoystickX);
    const int y = axisReading(SDL_JoystickGetAxis(joystick_, axisY), DXInputSettings::JoystickY);
    // A negative X reading is left and a negative Y reading is up; a reading of 0 (inside the dead
    // zone) adds neither.
    addDirections(states, x, DirLeft, DirRight);
    addDirections(states, y, DirUp, DirDown);
}

void SdlJoystick::addButtonStates(TDXInputStates &states) const
{
    for (int b = 0; b < buttons_; ++b)
        if (SDL_JoystickGetButton(joystick_, b))
            states.insert(TDXInputState(InputButton1 + b));
}

std::unique_ptr<InputDevice> openFirstJoystick()
{
    if (!startJoystickSubsystem())
        return nullptr;
    // JoystickID is 0, so this needs at least one joystick present.
    if (SDL_NumJoysticks() > DXInputSettings::JoystickID) {
        if (SDL_Joystick *joystick = SDL_JoystickOpen(DXInputSettings::JoystickID))
            return std::make_unique<SdlJoystick>(joystick);
        logLine("cannot open joystick %d: %s", DXInputSettings::JoystickID, SDL_GetError());
    }
    // No joystick is kept, so the subsystem started above is quit again.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return nullptr;
}
