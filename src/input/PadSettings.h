#pragma once

#include <QString>

// How the operator asked for pads on the command line. The defaults are the
// first joystick present at start, read through SDL's mapping when SDL knows
// it, no enable button, no stop button, nothing opened later.
struct PadSettings {
    // Which pad: empty for the first present; a number for that position
    // among those present; otherwise a part of its name, in any case.
    QString choice;
    QString mappingsFile;        // SDL's mapping format, loaded before any pad opens; empty: none
    int enableButton = noButton; // the pad steers only while this one is held
    int stopButton = noButton;   // the operator's emergency stop
    bool hotplug = false;        // follow pads as they come and go

    static constexpr int noButton = -1;
};

// The standard button of this SDL name ("leftshoulder", "a", "dpup"...), or
// PadSettings::noButton for a name SDL does not know.
int padButtonFromName(const QString &name);
