#pragma once

#include <QWidget>

// Moves the X input focus from a connection of its own, as another program
// or a window manager does: to `window`, or to the root window when null,
// which leaves this application inactive.
void moveX11Focus(QWidget *window = nullptr);

// Waits up to three seconds for the application to reach `state`.
bool applicationBecomes(Qt::ApplicationState state);
