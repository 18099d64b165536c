/*
 * Names each virtual key by its X keysyms and its Qt key combinations. Letters, keypad digits and
 * function keys are computed as an offset from the first key of their range; the remaining keys
 * come from a small table. Any other key gets empty names.
 */
#include "input/VirtualKeyNames.h"

#define XK_MISCELLANY
#define XK_LATIN1
#include <X11/keysymdef.h>

#include <algorithm>

namespace {

// Qt reports keypad keys with KeypadModifier, and this is what tells the keypad's Enter apart from
// Return.
constexpr QKeyCombination keypad(Qt::Key key) { return QKeyCombination(Qt::KeypadModifier, key); }

struct NamedKey {
    VirtualKey vk;
    VirtualKeyNames names;
};

const NamedKey namedKeys[] = {
    {VK::Return, {{XK_Return, XK_KP_Enter}, {Qt::Key_Return, keypad(Qt::Key_Enter)}}},
    {VK::Space, {{XK_space}, {Qt::Key_Space}}},
    {VK::Left, {{XK_Left}, {Qt::Key_Left}}},
    {VK::Up, {{XK_Up}, {Qt::Key_Up}}},
    {VK::Right, {{XK_Right}, {Qt::Key_Right}}},
    {VK::Down, {{XK_Down}, {Qt::Key_Down}}},
};

// Keypad 0 to 9 as they read with NumLock off.
struct KeypadMoveKey {
    std::uint32_t keysym;
    Qt::Key qtKey;
};
// Indexed by digit: entry i is the key that keypad digit i sends with NumLock off, so entry 8 is
// Up. The order must not change.
const KeypadMoveKey keypadMoveKeys[10] = {
    {XK_KP_Insert, Qt::Key_Insert}, {XK_KP_End, Qt::Key_End},   {XK_KP_Down, Qt::Key_Down},
    {XK_KP_Next, Qt::Key_PageDown}, {XK_KP_Left, Qt::Key_Left}, {XK_KP_Begin, Qt::Key_Clear},
    {XK_KP_Right, Qt::Key_Right},   {XK_KP_Home, Qt::Key_Home}, {XK_KP_Up, Qt::Key_Up},
    {XK_KP_Prior, Qt::Key_PageUp},
};

bool inRange(VirtualKey vk, VirtualKey first, VirtualKey last) { return vk >= first && vk <= last; }

VirtualKeyNames letterNames(int i)
{
    // Letter keysyms and Qt letter keys run in order, so LetterC (i = 2) gives XK_a + 2, XK_A + 2
    // and Qt::Key_A + 2. The second Qt key stays at its default.
    return {{std::uint32_t(XK_a + i), std::uint32_t(XK_A + i)}, {Qt::Key(Qt::Key_A + i)}};
}

VirtualKeyNames keypadDigitNames(int i)
{
    const KeypadMoveKey &move = keypadMoveKeys[i];
    // Numpad8 gives the keysyms KP_8 and KP_Up, and the keypad-flagged Qt keys 8 and Up.
    return {{std::uint32_t(XK_KP_0 + i), move.keysym}, {keypad(Qt::Key(Qt::Key_0 + i)), keypad(move.qtKey)}};
}

// F1 to F24 run in order in both naming schemes, so F5 is offset 4.
VirtualKeyNames functionKeyNames(int i) { return {{std::uint32_t(XK_F1 + i)}, {Qt::Key(Qt::Key_F1 + i)}}; }

} // namespace

VirtualKeyNames namesOf(VirtualKey vk)
{
    if (inRange(vk, VK::LetterA, VK::LetterZ))
        return letterNames(int(vk - VK::LetterA));
    if (inRange(vk, VK::Numpad0, VK::Numpad9))
        return keypadDigitNames(int(vk - VK::Numpad0));
    if (inRange(vk, VK::F1, VK::F24))
        return functionKeyNames(int(vk - VK::F1));
    const auto named =
        std::find_if(std::begin(namedKeys), std::end(namedKeys), [vk](const NamedKey &k) { return k.vk == vk; });
    // The empty names hold 0 keysyms, which keycodesOf never matches.
    return named != std::end(namedKeys) ? named->names : VirtualKeyNames{};
}
