#include "net/NestedWait.h"

#include <QTimer>

#include <poll.h>

void WaitCancel::cancel()
{
    cancelled_ = true;
    if (current_)
        current_->abandon();
}

NestedWait::NestedWait(QDeadlineTimer deadline, WaitCancel *cancel)
    : deadline_(deadline), cancel_(cancel), abandoned_(cancel && cancel->cancelled())
{
    if (cancel_)
        cancel_->current_ = this;
}

NestedWait::~NestedWait()
{
    if (cancel_ && cancel_->current_ == this)
        cancel_->current_ = nullptr;
}

void NestedWait::finish()
{
    finished_ = true;
    loop_.quit();
}

void NestedWait::abandon()
{
    abandoned_ = true;
    loop_.quit();
}

WaitEnd NestedWait::wait()
{
    if (!finished_ && !abandoned_ && !deadline_.hasExpired()) {
        // The loop is the timer's context: a wait that ends first takes its timer with it.
        if (!deadline_.isForever())
            QTimer::singleShot(std::chrono::milliseconds(deadline_.remainingTime()), &loop_, [this] {
                timedOut_ = true;
                loop_.quit();
            });
        loop_.exec();
    }
    if (abandoned_)
        return WaitEnd::Abandoned;
    if (finished_)
        return WaitEnd::Finished;
    return timedOut_ || deadline_.hasExpired() ? WaitEnd::TimedOut : WaitEnd::Quit;
}

namespace {

bool isReadyNow(int fd, QSocketNotifier::Type direction)
{
    pollfd probe{fd, short(direction == QSocketNotifier::Read ? POLLIN : POLLOUT), 0};
    return ::poll(&probe, 1, 0) == 1;
}

} // namespace

WaitEnd waitUntilReady(int fd, QSocketNotifier::Type direction, QDeadlineTimer deadline, WaitCancel *cancel)
{
    // On loopback a connection is as a rule set up before connect() returns;
    // a nested event loop costs several wake-ups of this thread for nothing.
    if (cancel && cancel->cancelled())
        return WaitEnd::Abandoned;
    if (isReadyNow(fd, direction))
        return WaitEnd::Finished;
    NestedWait wait(deadline, cancel);
    QSocketNotifier notifier(qintptr(fd), direction);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        notifier.setEnabled(false);
        wait.finish();
    });
    return wait.wait();
}
