/*
 * Maps the set of held directions to one tick's picture move and base order, using a fixed lookup
 * table.
 */
#include "Unit1/Steering.h"

namespace {

struct HeldDirection {
    TDXInputState state;
    SteeringCase action;
};

// The table is checked in this order, so holding both left and up moves left: (-1, 0) with
// CodeLeft.
constexpr HeldDirection directions[] = {
    {DirLeft, {-1, 0, CodeLeft}},
    {DirRight, {+1, 0, CodeRight}},
    {DirUp, {0, -1, CodeUp}},
    {DirDown, {0, +1, CodeDown}},
};

constexpr SteeringCase nothingHeld = {0, 0, CodeStop};

} // namespace

const SteeringCase &steeringCaseFor(const TDXInputStates &held)
{
    for (const HeldDirection &direction : directions)
        if (held.contains(direction.state))
            return direction.action;
    return nothingHeld;
}
