#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

// Carries one stop to a server without waiting for it: a connection of its
// own, the message, the whole reply, each within a bound. So a stop owed to
// a server that does not answer holds back neither the window nor the
// stops owed to the others, which go out side by side.
class StopCourier : public QObject {
public:
    // The reply came whole and was a station's (an empty failure), or why not.
    using Done = std::function<void(const QString &failure, double roundTripMs)>;

    // A delivery on its way; null once it ended.
    using Ticket = QPointer<QObject>;

    explicit StopCourier(QObject *parent = nullptr) : QObject(parent) {}

    // `message` is the whole message, both counted fields.
    Ticket send(const QString &host, quint16 port, const QByteArray &message, std::chrono::milliseconds bound,
                Done done);
    // Gives a delivery up, its connection reset, without a word to its Done:
    // a stop that a later order to the same server made stale must not land
    // after that order.
    static void abandon(const Ticket &ticket);
};
