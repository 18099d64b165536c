#pragma once

#include "net/WireFormat.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>

class FdHandle;

// The message client: one message per connection, the caller waits for the
// reply while the window keeps working.
class TNMMsg : public QObject {
    Q_OBJECT

public:
    explicit TNMMsg(QObject *parent = nullptr);

    QString Host;
    quint16 Port = wire::stationPort;
    QString FromName;
    // Milliseconds that one whole send may take; 0: no limit, as a station has.
    int TimeOut = 0;

    std::function<void(bool &Handled)> OnInvalidHost; // empty = not assigned
    std::function<void()> OnConnectionFailed;
    std::function<void()> OnMessageSent;

    // Returns the reply (16 bytes, fewer when the server closed first, empty
    // when the application quit during the wait). Throws ESockError.
    QByteArray SendMsg(const QString &text);
    // A send is in progress: a call of SendMsg would be refused.
    bool Busy() const { return phase_ != Phase::Idle; }

private:
    enum class Phase { Idle, SettingUp, Connected };

    void refuseWhileBusy() const;
    bool waitOrGiveUp(int fd, QSocketNotifier::Type direction) const;
    quint32 resolveHost();
    FdHandle connectTo(quint32 address);
    QByteArray exchange(int fd, const QByteArray &name, const QByteArray &text);

    Phase phase_ = Phase::Idle;
    QDeadlineTimer deadline_;
};
