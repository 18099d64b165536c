#pragma once

#include "input/DXInputStates.h"

// One opened input device. A device that failed to open is never created, so
// every device here can be sampled; a sample that fails adds nothing.
class InputDevice {
public:
    virtual ~InputDevice() = default;
    // Adds the states held at this moment. Queries current state only: no
    // waiting and no allocation.
    virtual void addHeldStates(TDXInputStates &states) = 0;
};
