#include "Steering.h"

namespace {

struct HeldDirection {
    TDXInputState state;
    SteeringCase action;
};

constexpr HeldDirection directions[] = {
    {DirLeft, {-1, 0, CodeLeft, "à gauche"}},
    {DirRight, {+1, 0, CodeRight, "à droite"}},
    {DirUp, {0, -1, CodeUp, "en haut"}},
    {DirDown, {0, +1, CodeDown, "en bas"}},
};

constexpr SteeringCase nothingHeld = {0, 0, CodeStop, "Stop !"};

} // namespace

const SteeringCase &steeringCaseFor(const TDXInputStates &held)
{
    for (const HeldDirection &direction : directions)
        if (held.contains(direction.state))
            return direction.action;
    return nothingHeld;
}
