#pragma once

// How the main window's layout configures the direction input; nothing
// changes these during the run. The mouse and force feedback are never used.
namespace DXInputSettings {

// Position of the joystick to open among those present at start-up.
inline constexpr int JoystickID = 0;

// Dead zone in percent of half an axis's travel, and the reading at a stop.
// Z is configured the same way but holds no state, so it is never read.
struct AxisSetting {
    int deadZone;
    int range;
};
inline constexpr AxisSetting JoystickX{50, 1000};
inline constexpr AxisSetting JoystickY{50, 1000};

} // namespace DXInputSettings
