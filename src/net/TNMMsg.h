#pragma once

#include "net/ESockError.h"
#include "net/NestedWait.h"
#include "net/WireFormat.h"
#include "posix/FdHandle.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <functional>

// A send given up by its caller (abandonPending) for a send that must go
// out at once: not a failure of the link, and no error for the operator.
struct SendAbandoned {};

// A send refused before it reached the network (another one pending, a
// field too long): nothing to say of the link.
class SendRefused : public ESockError {
public:
    using ESockError::ESockError;
};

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
    // when the application quit during the wait). Throws ESockError, or
    // SendAbandoned for a send given up meanwhile.
    QByteArray SendMsg(const QString &text);
    // A send is in progress: a call of SendMsg would be refused.
    bool Busy() const { return current_ != nullptr; }
    // Gives the send in progress up, so that another may go out at once on
    // a connection of its own: its connection is reset now (nothing it had
    // not yet delivered arrives later), and its SendMsg throws SendAbandoned
    // once the handler that called this has returned.
    void abandonPending();
    // The text of the send in progress, as OnMessageSent reports it.
    const QString &TextInFlight() const { return textInFlight_; }
    // Why the host of the send in progress gave no address, in the
    // resolver's words, as OnInvalidHost sees it; empty when it was no name.
    const QString &LookupFailure() const { return lookupFailure_; }

private:
    enum class Phase { SettingUp, Connected };
    struct Exchange {
        Phase phase = Phase::SettingUp;
        QDeadlineTimer deadline;
        WaitCancel cancel;
        FdHandle socket;
    };

    void refuseWhileBusy() const;
    bool waitOrGiveUp(Exchange &exchange, QSocketNotifier::Type direction) const;
    quint32 resolveHost(Exchange &exchange);
    void connectTo(Exchange &exchange, quint32 address);
    void writeAll(Exchange &exchange, const QByteArray &bytes) const;
    QByteArray exchange(Exchange &exchange, const QByteArray &name, const QByteArray &text);

    Exchange *current_ = nullptr;
    QString textInFlight_;
    QString lookupFailure_;
};
