#pragma once

#include "app/TApplication.h"

#include <memory>

// Creates the application object, which connects to the display. Where no
// platform of Qt's can start (no display, or one that refuses the
// connection), Qt would abort the process with its own advice; the station
// ends instead as on any other start-up failure: one line on standard error
// and exit status 2. What Qt says while it starts is held back until it has
// started, so that a failure is that one line.
std::unique_ptr<TApplication> startApplication(int &argc, char **argv);
