#pragma once

#include "net/NestedWait.h"

#include <QDeadlineTimer>
#include <QString>

#include <optional>

struct HostResolution {
    WaitEnd end = WaitEnd::Finished;
    std::optional<quint32> address; // IPv4 in network byte order, never 0.0.0.0
    // Why a name that was looked up gave no address ("Host not found"), in
    // the resolver's words; empty for an address, a missing host or a wait
    // that did not finish.
    QString lookupFailure;
};

// A dotted IPv4 address is taken as it is; other text is looked up (IPv4
// only) while the window goes on, in a nested wait as every step of a send.
HostResolution resolveIPv4(const QString &host, QDeadlineTimer deadline, WaitCancel *cancel = nullptr);

// What the operator is told of a name that gave no address, beside the
// client's own "Adresse distante nulle": « robot.local » : nom d'hôte
// introuvable (Host not found).
QString unresolvedNameNote(const QString &host, const QString &lookupFailure);
