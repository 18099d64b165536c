#pragma once

#include <memory>

class QWidget;

// Returns at the start of the display's next vertical blank, so that a frame
// presented right after it is shown whole. Never spins. While it waits it
// keeps dispatching events in a nested loop (where no frame tick runs):
// most of a frame is spent here, and a message arriving for the base, or a
// click, must not wait for the next frame to be looked at.
class VBlankWait {
public:
    virtual ~VBlankWait() = default;
    virtual void Wait() = 0;
};

// The real wait of the display that shows `view` where the platform has one
// (X11 Present), otherwise a sleep to the next refresh period of its screen.
std::unique_ptr<VBlankWait> makeVBlankWait(QWidget &view);
