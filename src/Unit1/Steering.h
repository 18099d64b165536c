#pragma once

#include "base/CommandCodes.h"
#include "input/DXInputStates.h"

#include <cstdint>

// What one tick does for the direction held: the move of the picture and
// the order for the base, whose word (commandWord) the overlay shows. The
// first held direction in the table's order wins; with none held the base
// is stopped.
struct SteeringCase {
    std::int32_t dx, dy;
    CommandCode code;
};

const SteeringCase &steeringCaseFor(const TDXInputStates &held);
