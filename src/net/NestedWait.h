#pragma once

#include <QEventLoop>
#include <QSocketNotifier>

#include <optional>

// A wait that keeps the window alive: painting, clicks, key presses and the
// server's accepting are dispatched from a nested event loop meanwhile. The
// frame tick sees the deeper loop level and stays still.
class NestedWait {
public:
    void finish();
    // True once finish() was called; false when the application was asked to
    // quit, which ends every event loop, this one too.
    bool wait();

private:
    QEventLoop loop_;
    bool finished_ = false;
};

// Waits until the socket is ready for the given direction; false when abandoned by a quit.
bool waitUntilReady(int fd, QSocketNotifier::Type direction);

struct HostResolution {
    bool abandoned = false;
    std::optional<quint32> address; // IPv4 in network byte order, never 0.0.0.0
};

// A dotted IPv4 address is taken as it is; other text is looked up (IPv4 only).
HostResolution resolveIPv4(const QString &host);
