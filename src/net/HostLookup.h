#pragma once

#include "net/NestedWait.h"

#include <QDeadlineTimer>
#include <QString>

#include <optional>

struct HostResolution {
    WaitEnd end = WaitEnd::Finished;
    std::optional<quint32> address; // IPv4 in network byte order, never 0.0.0.0
};

// A dotted IPv4 address is taken as it is; other text is looked up (IPv4
// only) while the window goes on, in a nested wait as every step of a send.
HostResolution resolveIPv4(const QString &host, QDeadlineTimer deadline, WaitCancel *cancel = nullptr);
