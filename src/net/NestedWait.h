#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>

// A wait that keeps the window alive: painting, clicks, key presses and the
// server's accepting are dispatched from a nested event loop meanwhile. The
// frame tick sees the deeper loop level and stays still.
enum class WaitEnd {
    Finished,
    Quit, // the application was asked to quit, which ends every event loop, this one too
    TimedOut,
};

class NestedWait {
public:
    explicit NestedWait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    void finish();
    WaitEnd wait();

private:
    QEventLoop loop_;
    QDeadlineTimer deadline_;
    bool finished_ = false;
    bool timedOut_ = false;
};

// Waits until the socket is ready for the given direction.
WaitEnd waitUntilReady(int fd, QSocketNotifier::Type direction, QDeadlineTimer deadline);
