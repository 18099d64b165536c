#include "WakeUp.h"

#include <sys/eventfd.h>
#include <unistd.h>

WakeUp::WakeUp(std::function<void()> onWake)
    : m_counter(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_notifier(qintptr(m_counter.get()), QSocketNotifier::Read),
      m_onWake(std::move(onWake))
{
    QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { consume(); });
}

void WakeUp::raise()
{
    const eventfd_t one = 1;
    // Only a counter at its maximum fails, and it is then raised already.
    [[maybe_unused]] const ssize_t written = ::write(m_counter.get(), &one, sizeof one);
}

void WakeUp::consume()
{
    eventfd_t count = 0;
    // Read before running, so that a raise during onWake wakes again.
    [[maybe_unused]] const ssize_t got = ::read(m_counter.get(), &count, sizeof count);
    m_onWake();
}
