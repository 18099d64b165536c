/*
 * Opens an SDL device by its index, as a game controller when SDL has a mapping for it and as a
 * raw joystick otherwise, and reads that pad's state. open() decides which path to take.
 * directions() reads the left stick, or axes 0 and 1, through axisReading with the X and Y
 * settings, and on a mapped pad it adds the d-pad. addButtonStates() turns raw buttons into the
 * button states in order. The destructor closes the controller when there is one, because the
 * joystick handle then belongs to it.
 */
#include "input/SdlPad.h"

#include "input/JoystickAxis.h"
#include "posix/LogLine.h"

#include <SDL.h>

#include <algorithm>

namespace {

constexpr int rawAxisX = 0;
constexpr int rawAxisY = 1;
// The number of button states from InputButton1 to InputButton32 inclusive; raw buttons past this
// count are never read.
constexpr int stateButtons = InputButton32 - InputButton1 + 1;

// Only the sign of the reading counts, and a zero adds neither state: a reading of -5 on X gives
// DirLeft alone.
void addDirections(TDXInputStates &states, int reading, TDXInputState negative, TDXInputState positive)
{
    if (reading < 0)
        states.insert(negative);
    else if (reading > 0)
        states.insert(positive);
}

struct DpadDirection {
    SDL_GameControllerButton button;
    TDXInputState state;
};
// Read only through held(), which answers false without a controller, so a plain joystick gives no
// d-pad directions.
constexpr DpadDirection dpad[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, DirUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, DirDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, DirLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, DirRight},
};

} // namespace

std::unique_ptr<SdlPad> SdlPad::open(int deviceIndex)
{
    if (SDL_IsGameController(deviceIndex)) {
        // If a mapped pad fails to open as a controller, it is not retried as a plain joystick:
        // control falls to the log line.
        if (SDL_GameController *controller = SDL_GameControllerOpen(deviceIndex))
            return std::unique_ptr<SdlPad>(new SdlPad(SDL_GameControllerGetJoystick(controller), controller));
    } else if (SDL_Joystick *joystick = SDL_JoystickOpen(deviceIndex)) {
        return std::unique_ptr<SdlPad>(new SdlPad(joystick, nullptr));
    }
    // SDL_GetError reports the failure of whichever open call was tried.
    logLine("cannot open joystick %d: %s", deviceIndex, SDL_GetError());
    return nullptr;
}

// The button count is clamped to 0..32, so a negative count from SDL reads no buttons. The name is
// the mapping's when a controller was opened.
SdlPad::SdlPad(SDL_Joystick *joystick, SDL_GameController *controller)
    : joystick_(joystick), controller_(controller), instanceId_(SDL_JoystickInstanceID(joystick)),
      buttons_(std::clamp(SDL_JoystickNumButtons(joystick), 0, stateButtons)),
      name_(QString::fromUtf8(controller ? SDL_GameControllerName(controller) : SDL_JoystickName(joystick)))
{
}

SdlPad::~SdlPad()
{
    if (controller_)
        SDL_GameControllerClose(controller_);
    else
        SDL_JoystickClose(joystick_);
}

bool SdlPad::attached() const { return SDL_JoystickGetAttached(joystick_); }

TDXInputStates SdlPad::directions() const
{
    TDXInputStates states;
    // On a mapped pad this reads the standard left-stick axis; otherwise it reads raw axis 0 or 1.
    const auto axis = [this](SDL_GameControllerAxis standard, int raw) {
        return controller_ ? SDL_GameControllerGetAxis(controller_, standard) : SDL_JoystickGetAxis(joystick_, raw);
    };
    addDirections(states, axisReading(axis(SDL_CONTROLLER_AXIS_LEFTX, rawAxisX), DXInputSettings::JoystickX), DirLeft,
                  DirRight);
    addDirections(states, axisReading(axis(SDL_CONTROLLER_AXIS_LEFTY, rawAxisY), DXInputSettings::JoystickY), DirUp,
                  DirDown);
    // The d-pad adds its directions alongside the stick's, so stick left and d-pad right together
    // give both DirLeft and DirRight.
    for (const DpadDirection &d : dpad)
        if (held(d.button))
            states.insert(d.state);
    return states;
}

void SdlPad::addButtonStates(TDXInputStates &states) const
{
    // Raw button b becomes InputButton1 + b: button 0 gives InputButton1, and button 31 gives
    // InputButton32.
    for (int b = 0; b < buttons_; ++b)
        if (SDL_JoystickGetButton(joystick_, b))
            states.insert(TDXInputState(InputButton1 + b));
}

bool SdlPad::held(int button) const
{
    return controller_ && button != SDL_CONTROLLER_BUTTON_INVALID
           && SDL_GameControllerGetButton(controller_, SDL_GameControllerButton(button));
}

QString padNameForIndex(int deviceIndex)
{
    // Reads the name by position alone, with no need to open the pad first.
    return QString::fromUtf8(SDL_IsGameController(deviceIndex) ? SDL_GameControllerNameForIndex(deviceIndex)
                                                               : SDL_JoystickNameForIndex(deviceIndex));
}
