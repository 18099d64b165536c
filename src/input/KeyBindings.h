#pragma once

#include "input/DXInputStates.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// A Windows virtual-key code, the unit the layout stores its key bindings in.
using VirtualKey = std::uint32_t;

namespace VK {
inline constexpr VirtualKey None = 0x00; // an empty slot
inline constexpr VirtualKey Return = 0x0D;
inline constexpr VirtualKey Space = 0x20;
inline constexpr VirtualKey Left = 0x25;
inline constexpr VirtualKey Up = 0x26;
inline constexpr VirtualKey Right = 0x27;
inline constexpr VirtualKey Down = 0x28;
inline constexpr VirtualKey LetterA = 0x41;
inline constexpr VirtualKey LetterZ = 0x5A;
inline constexpr VirtualKey Numpad0 = 0x60;
inline constexpr VirtualKey Numpad9 = 0x69;
inline constexpr VirtualKey F1 = 0x70;
inline constexpr VirtualKey F24 = 0x87;
} // namespace VK

inline constexpr int keySlotsPerState = 3;
using KeyAssigns = std::array<std::array<VirtualKey, keySlotsPerState>, InputStateCount>;

// Keyboard.Assigns of the layout: three key slots for each input state, one
// row per state in the order of TDXInputState.
extern const KeyAssigns KeyboardAssigns;

// One bound key in this platform's own identifiers (an X keycode, or a Qt key
// with its keypad flag) and the state it holds.
using PlatformKey = std::uint32_t;
struct BoundKey {
    PlatformKey key;
    TDXInputState state;
};
using BoundKeys = std::vector<BoundKey>;

// Maps every filled slot of the binding table, key by key, to the platform
// keys that the virtual key stands for; a key with no platform name binds
// nothing.
using PlatformKeysOf = std::function<std::vector<PlatformKey>(VirtualKey)>;
BoundKeys bindKeys(const PlatformKeysOf &platformKeysOf);
