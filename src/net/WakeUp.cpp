#include "net/WakeUp.h"

#include <sys/eventfd.h>
#include <unistd.h>

WakeUp::WakeUp(std::function<void()> onWake)
    : counter_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), notifier_(qintptr(counter_.get()), QSocketNotifier::Read),
      onWake_(std::move(onWake))
{
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { consume(); });
}

void WakeUp::raise()
{
    const eventfd_t one = 1;
    // Only a counter at its maximum fails, and it is then raised already.
    [[maybe_unused]] const ssize_t written = ::write(counter_.get(), &one, sizeof one);
}

void WakeUp::consume()
{
    eventfd_t count = 0;
    // Read before running, so that a raise during onWake wakes again.
    [[maybe_unused]] const ssize_t got = ::read(counter_.get(), &count, sizeof count);
    onWake_();
}
