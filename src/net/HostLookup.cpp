/*
 * Resolves a host to one nonzero IPv4 address in network byte order. Dotted text is parsed at
 * once; other names go to QHostInfo while a NestedWait runs the event loop until the callback, the
 * deadline, a quit or a cancel.
 */
#include "net/HostLookup.h"

#include <QHostAddress>
#include <QHostInfo>

#include <arpa/inet.h>

namespace {

std::optional<quint32> usable(quint32 networkOrderAddress)
{
    if (networkOrderAddress == 0)
        return std::nullopt;
    return networkOrderAddress;
}

HostResolution firstIPv4(const QHostInfo &info)
{
    for (const QHostAddress &address : info.addresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return {WaitEnd::Finished, usable(htonl(address.toIPv4Address())), {}};
    }
    // An answer without IPv4 and without a resolver error still needs a reason for the operator's
    // note.
    const QString why = info.error() == QHostInfo::NoError ? QStringLiteral("no IPv4 address") : info.errorString();
    return {WaitEnd::Finished, std::nullopt, why};
}

} // namespace

HostResolution resolveIPv4(const QString &host, QDeadlineTimer deadline, WaitCancel *cancel)
{
    if (host.isEmpty())
        return {};
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.toUtf8().constData(), &dotted) == 1)
        return {WaitEnd::Finished, usable(dotted.s_addr), {}};

    NestedWait wait(deadline, cancel);
    HostResolution found;
    QObject receiver; // gone with this frame, so an abandoned lookup calls back nobody
    const int lookupId = QHostInfo::lookupHost(host, &receiver, [&](const QHostInfo &info) {
        found = firstIPv4(info);
        wait.finish();
    });
    // On a timeout, quit or cancel, the lookup is aborted and only that end is reported, with no
    // address and no failure text.
    if (const WaitEnd end = wait.wait(); end != WaitEnd::Finished) {
        QHostInfo::abortHostLookup(lookupId);
        return {end, std::nullopt, {}};
    }
    return found;
}

QString unresolvedNameNote(const QString &host, const QString &lookupFailure)
{
    return QString::fromUtf8("« %1 » : nom d'hôte introuvable (%2)").arg(host, lookupFailure);
}
