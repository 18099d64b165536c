#pragma once

#include "posix/FdHandle.h"

#include <QSocketNotifier>

#include <functional>

// Lets any thread wake the thread that created this object, which then runs
// onWake from its event loop. A kernel counter merges any number of raises
// into one wake-up and allocates nothing, where a posted call would queue one
// event per raise; the shared state stays with the caller's own lock.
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
