/*
 * Turns an SDL button name into SDL's standard button number.
 */
#include "input/PadSettings.h"

#include <SDL.h>

int padButtonFromName(const QString &name) { return SDL_GameControllerGetButtonFromString(name.toUtf8().constData()); }
