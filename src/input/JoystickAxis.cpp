/*
 * Turns a raw SDL axis position into a signed reading with a dead zone, using 64-bit arithmetic.
 */
#include "input/JoystickAxis.h"

#include <cstdlib>

namespace {
constexpr std::int64_t halfTravel = 32768;
}

int axisReading(std::int16_t position, DXInputSettings::AxisSetting setting)
{
    const std::int64_t deadZoneEdge = halfTravel * setting.deadZone / 100;
    const std::int64_t beyond = std::abs(std::int64_t{position}) - deadZoneEdge;
    if (beyond <= 0)
        return 0;
    const std::int64_t span = halfTravel - deadZoneEdge;
    // With the 50/1000 setting the edge is 16384: 32767 gives (16383000+16383)/16384 = 1000, and
    // 16385 gives 1.
    const auto magnitude = int((beyond * setting.range + span - 1) / span);
    return position < 0 ? -magnitude : magnitude;
}
