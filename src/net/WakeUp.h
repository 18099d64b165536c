#pragma once

#include "FdHandle.h"

#include <QSocketNotifier>

#include <functional>

// Lets any thread wake the thread that created this object, which then runs
// onWake from its event loop. A kernel counter carries the wake-up rather than
// a posted event: Qt's event queue hands its events over under locks inside
// Qt itself, where ThreadSanitizer cannot follow them, while this hand-over
// leaves every piece of shared state to the caller's own std::mutex.
class WakeUp {
public:
    explicit WakeUp(std::function<void()> onWake);

    // Safe from any thread while this object lives; wake-ups that come
    // before onWake has run are merged into one.
    void raise();

private:
    void consume();

    FdHandle counter_;
    QSocketNotifier notifier_;
    std::function<void()> onWake_;
};
