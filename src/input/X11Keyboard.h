#pragma once

#include "input/InputDevice.h"
#include "input/KeyBindings.h"

#include <memory>

struct xcb_connection_t;

// The keyboard on X11: the server's key map, queried at every sample, so a
// key counts exactly while it is down, whichever window took its press.
class X11Keyboard final : public InputDevice {
public:
    X11Keyboard(xcb_connection_t *connection, BoundKeys boundKeycodes);

    void addHeldStates(TDXInputStates &states) override;

private:
    xcb_connection_t *connection_;
    BoundKeys bound_;
};

// Binds the keys through the server's keyboard mapping; null, with one line
// on standard error, when the server gives no mapping.
std::unique_ptr<InputDevice> openX11Keyboard(xcb_connection_t *connection);
