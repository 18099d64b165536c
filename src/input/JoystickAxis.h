#pragma once

#include "input/DXInputSettings.h"

#include <cstdint>

// The reading of one axis from SDL's raw position (-32768 to 32767): 0 up to
// the dead zone, its edge included, then growing linearly to +-range at the
// stops, with the sign of the deflection.
//
// The centre is 0 and half the travel is 32768, so the lower stop reads a
// deflection of exactly 1 and half-way is a whole position, +-16384. The
// magnitude is rounded up: any position beyond the dead zone reads at least
// 1 and the upper stop, one step short of 32768, still reads the full range.
int axisReading(std::int16_t position, DXInputSettings::AxisSetting setting);
