/*
 * Matches Qt key events against the virtual-key binding table. Both sides keep only the keypad
 * flag among the modifiers, so a bound key matches whatever else is held.
 */
#include "input/QtKeys.h"

#include "input/VirtualKeyNames.h"

#include <QKeyEvent>

#include <algorithm>

std::vector<PlatformKey> qtKeysOf(VirtualKey vk)
{
    std::vector<PlatformKey> keys;
    for (QKeyCombination k : namesOf(vk).qtKeys)
        if (k.key() != Qt::Key_unknown)
            keys.push_back(PlatformKey(k.toCombined()));
    return keys;
}

PlatformKey platformKeyOf(const QKeyEvent &event)
{
    const auto keypadFlag = event.modifiers() & Qt::KeypadModifier;
    return PlatformKey(QKeyCombination(keypadFlag, Qt::Key(event.key())).toCombined());
}

bool isDirectionKey(const QKeyEvent &event)
{
    // Built once, on the first call, from the fixed table.
    static const BoundKeys bound = bindKeys(qtKeysOf);
    const PlatformKey key = platformKeyOf(event);
    // States up to DirRight are the four directions, the first rows of TDXInputState.
    return std::any_of(bound.begin(), bound.end(),
                       [key](const BoundKey &b) { return b.key == key && b.state <= DirRight; });
}
