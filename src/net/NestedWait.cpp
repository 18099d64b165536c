#include "net/NestedWait.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include <arpa/inet.h>
#include <poll.h>

NestedWait::NestedWait(QDeadlineTimer deadline) : deadline_(deadline) {}

void NestedWait::finish()
{
    finished_ = true;
    loop_.quit();
}

WaitEnd NestedWait::wait()
{
    if (!finished_ && !deadline_.hasExpired()) {
        // The loop is the timer's context: a wait that ends first takes its timer with it.
        if (!deadline_.isForever())
            QTimer::singleShot(std::chrono::milliseconds(deadline_.remainingTime()), &loop_, [this] {
                timedOut_ = true;
                loop_.quit();
            });
        loop_.exec();
    }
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

std::optional<quint32> usable(quint32 networkOrderAddress)
{
    if (networkOrderAddress == 0)
        return std::nullopt;
    return networkOrderAddress;
}

std::optional<quint32> firstIPv4(const QHostInfo &info)
{
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return usable(htonl(address.toIPv4Address()));
    }
    return std::nullopt;
}

} // namespace

WaitEnd waitUntilReady(int fd, QSocketNotifier::Type direction, QDeadlineTimer deadline)
{
    // On loopback a connection is as a rule set up before connect() returns;
    // a nested event loop costs several wake-ups of this thread for nothing.
    if (isReadyNow(fd, direction))
        return WaitEnd::Finished;
    NestedWait wait(deadline);
    QSocketNotifier notifier(qintptr(fd), direction);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        notifier.setEnabled(false);
        wait.finish();
    });
    return wait.wait();
}

HostResolution resolveIPv4(const QString &host, QDeadlineTimer deadline)
{
    if (host.isEmpty())
        return {};
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.toUtf8().constData(), &dotted) == 1)
        return {WaitEnd::Finished, usable(dotted.s_addr)};

    NestedWait wait(deadline);
    std::optional<quint32> found;
    QObject receiver; // gone with this frame, so an abandoned lookup calls back nobody
    const int lookupId = QHostInfo::lookupHost(host, &receiver, [&](const QHostInfo &info) {
        found = firstIPv4(info);
        wait.finish();
    });
    if (const WaitEnd end = wait.wait(); end != WaitEnd::Finished) {
        QHostInfo::abortHostLookup(lookupId);
        return {end, std::nullopt};
    }
    return {WaitEnd::Finished, found};
}
