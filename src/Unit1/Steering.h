#pragma once

#include "CommandCodes.h"
#include "DXInputStates.h"

#include <cstdint>

// What one tick does for the direction held: the move of the picture, the
// order for the base and the word the overlay shows. The first held
// direction in the table's order wins; with none held the base is stopped.
struct SteeringCase {
    std::int32_t dx, dy;
    CommandCode code;
    const char *word; // UTF-8
};

const SteeringCase &steeringCaseFor(const TDXInputStates &held);
