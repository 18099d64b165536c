#pragma once

#include "input/KeyBindings.h"

class QKeyEvent;

// Key events in the terms of the binding table, for the platforms where the
// keyboard is read from key events.

// The Qt keys (with the keypad flag) that a virtual key stands for.
std::vector<PlatformKey> qtKeysOf(VirtualKey vk);

// The key a key event reports. Shift, Control and the rest do not change
// which key is held; only the keypad flag tells keypad 8 from the main row's 8.
PlatformKey platformKeyOf(const QKeyEvent &event);

// Whether the bindings read the event's key as one of the four directions.
bool isDirectionKey(const QKeyEvent &event);
