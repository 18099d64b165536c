#include "input/KeyBindings.h"

#include <algorithm>

// As the layout stores it: 36 rows of three virtual-key codes, 0 for an
// empty slot.
const KeyAssigns KeyboardAssigns = {{
    {0x4B, 0x26, 0x68}, // DirUp: K, Up arrow, keypad 8
    {0x4A, 0x28, 0x62}, // DirDown: J, Down arrow, keypad 2
    {0x48, 0x25, 0x64}, // DirLeft: H, Left arrow, keypad 4
    {0x4C, 0x27, 0x66}, // DirRight: L, Right arrow, keypad 6
    {0x5A, 0x20, 0x00}, // InputButton1: Z, space bar
    {0x58, 0x0D, 0x00}, // InputButton2: X, Return
    {0x00, 0x00, 0x00}, // InputButton3
    {0x00, 0x00, 0x00}, // InputButton4
    {0x00, 0x00, 0x00}, // InputButton5
    {0x00, 0x00, 0x00}, // InputButton6
    {0x00, 0x00, 0x00}, // InputButton7
    {0x00, 0x00, 0x00}, // InputButton8
    {0x71, 0x00, 0x00}, // InputButton9: F2
    {0x00, 0x00, 0x00}, // InputButton10
    {0x00, 0x00, 0x00}, // InputButton11
    {0x00, 0x00, 0x00}, // InputButton12
    {0x00, 0x00, 0x00}, // InputButton13
    {0x00, 0x00, 0x00}, // InputButton14
    {0x00, 0x00, 0x00}, // InputButton15
    {0x00, 0x00, 0x00}, // InputButton16
    {0x00, 0x00, 0x00}, // InputButton17
    {0x00, 0x00, 0x00}, // InputButton18
    {0x00, 0x00, 0x00}, // InputButton19
    {0x00, 0x00, 0x00}, // InputButton20
    {0x00, 0x00, 0x00}, // InputButton21
    {0x00, 0x00, 0x00}, // InputButton22
    {0x00, 0x00, 0x00}, // InputButton23
    {0x00, 0x00, 0x00}, // InputButton24
    {0x00, 0x00, 0x00}, // InputButton25
    {0x00, 0x00, 0x00}, // InputButton26
    {0x00, 0x00, 0x00}, // InputButton27
    {0x00, 0x00, 0x00}, // InputButton28
    {0x00, 0x00, 0x00}, // InputButton29
    {0x00, 0x00, 0x00}, // InputButton30
    {0x00, 0x00, 0x00}, // InputButton31
    {0x00, 0x00, 0x00}, // InputButton32
}};

namespace {

bool alreadyBound(const BoundKeys &bound, const BoundKey &k)
{
    return std::any_of(bound.begin(), bound.end(),
                       [&](const BoundKey &b) { return b.key == k.key && b.state == k.state; });
}

} // namespace

BoundKeys bindKeys(const PlatformKeysOf &platformKeysOf)
{
    BoundKeys bound;
    for (int s = 0; s < InputStateCount; ++s) {
        for (VirtualKey vk : KeyboardAssigns[s]) {
            if (vk == VK::None)
                continue;
            for (PlatformKey key : platformKeysOf(vk)) {
                const BoundKey k{key, TDXInputState(s)};
                if (!alreadyBound(bound, k))
                    bound.push_back(k);
            }
        }
    }
    return bound;
}
