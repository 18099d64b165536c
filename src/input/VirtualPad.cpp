/*
 * Attaches a virtual SDL joystick that is described as a game controller with every standard axis
 * and button, opens it, and sets its axes and buttons. The pad holds one reference to the joystick
 * subsystem; its destructor detaches the joystick first and then gives that reference back.
 */
#include "input/VirtualPad.h"

#include <SDL.h>

namespace {

// Its position among the joysticks present now, which changes as others come and go.
int deviceIndexOf(SDL_JoystickID id)
{
    // The position is searched for on each call, because it shifts as other joysticks come and go.
    for (int index = 0; index < SDL_NumJoysticks(); ++index)
        if (SDL_JoystickGetDeviceInstanceID(index) == id)
            return index;
    return -1;
}

} // namespace

VirtualPad::VirtualPad(const QString &name)
{
    // Keeps SDL from installing its own signal handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // started_ records the subsystem reference, so that the destructor gives back only one that
    // was taken.
    started_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    if (!started_)
        return;
    const QByteArray utf8 = name.toUtf8();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // desc.name points into utf8, which lives until the constructor returns, past the attach call.
    desc.name = utf8.constData();
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // If the attach or the open fails, joystick_ stays null and attached() reports false.
    if (index >= 0)
        joystick_ = SDL_JoystickOpen(index);
}

VirtualPad::~VirtualPad()
{
    detach();
    if (started_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void VirtualPad::detach()
{
    if (!joystick_)
        return;
    // Detaching takes a device index, so it is looked up from the instance id before the joystick
    // is closed.
    SDL_JoystickDetachVirtual(deviceIndexOf(SDL_JoystickInstanceID(joystick_)));
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
}

// The value is cast to Sint16, so it is expected to lie between -32768 and 32767.
void VirtualPad::setAxis(int axis, int value) { SDL_JoystickSetVirtualAxis(joystick_, axis, Sint16(value)); }

void VirtualPad::setButton(int button, bool held) { SDL_JoystickSetVirtualButton(joystick_, button, held); }
