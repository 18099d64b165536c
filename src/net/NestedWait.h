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
    Abandoned, // its owner gave it up (see WaitCancel)
};

class NestedWait;

// Lets the owner of a chain of waits give them up from a handler that runs
// inside one of them: the wait under way ends as Abandoned, and so does
// every later one.
class WaitCancel {
public:
    void cancel();
    bool cancelled() const { return cancelled_; }

private:
    friend class NestedWait;
    NestedWait *current_ = nullptr;
    bool cancelled_ = false;
};

class NestedWait {
public:
    explicit NestedWait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                        WaitCancel *cancel = nullptr);
    ~NestedWait();
    NestedWait(const NestedWait &) = delete;
    NestedWait &operator=(const NestedWait &) = delete;
    void finish();
    WaitEnd wait();

private:
    friend class WaitCancel;
    void abandon();

    QEventLoop loop_;
    QDeadlineTimer deadline_;
    WaitCancel *cancel_;
    bool finished_ = false;
    bool timedOut_ = false;
    bool abandoned_ = false;
};

// Waits until the socket is ready for the given direction.
WaitEnd waitUntilReady(int fd, QSocketNotifier::Type direction, QDeadlineTimer deadline, WaitCancel *cancel = nullptr);
