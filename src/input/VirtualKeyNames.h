#pragma once

#include "input/KeyBindings.h"

#include <QKeyCombination>

#include <array>
#include <cstdint>

// What one virtual key is called on this machine: its X keysyms, and the Qt
// keys (with the keypad flag) that key events report for it. A key with two
// faces lists both: a letter in either case, a keypad digit with NumLock on
// and off, Return and the keypad's Enter.
struct VirtualKeyNames {
    std::array<std::uint32_t, 2> keysyms{};  // 0: no keysym
    std::array<QKeyCombination, 2> qtKeys{}; // Qt::Key_unknown: no key
};

// The names of the keys the binding table can hold; a virtual key outside
// them has no name and binds nothing.
VirtualKeyNames namesOf(VirtualKey vk);
