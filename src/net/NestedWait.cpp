#include "NestedWait.h"

#include <QHostAddress>
#include <QHostInfo>

#include <arpa/inet.h>
#include <poll.h>

void NestedWait::finish()
{
    finished_ = true;
    loop_.quit();
}

bool NestedWait::wait()
{
    if (!finished_)
        loop_.exec();
    return finished_;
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

bool waitUntilReady(int fd, QSocketNotifier::Type direction)
{
    // On loopback a connection is as a rule set up before connect() returns;
    // a nested event loop costs several wake-ups of this thread for nothing.
    if (isReadyNow(fd, direction))
        return true;
    NestedWait wait;
    QSocketNotifier notifier(qintptr(fd), direction);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        notifier.setEnabled(false);
        wait.finish();
    });
    return wait.wait();
}

HostResolution resolveIPv4(const QString &host)
{
    if (host.isEmpty())
        return {};
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.toUtf8().constData(), &dotted) == 1)
        return {false, usable(dotted.s_addr)};

    NestedWait wait;
    std::optional<quint32> found;
    QObject receiver; // gone with this frame, so an abandoned lookup calls back nobody
    const int lookupId = QHostInfo::lookupHost(host, &receiver, [&](const QHostInfo &info) {
        found = firstIPv4(info);
        wait.finish();
    });
    if (!wait.wait()) {
        QHostInfo::abortHostLookup(lookupId);
        return {true, std::nullopt};
    }
    return {false, found};
}
