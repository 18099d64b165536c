/*
 * Delivers each message through a Delivery object of its own, on its own socket: it connects,
 * writes the message once connected, gathers the reply until it is whole, and reports through Done
 * a failure text, empty when acknowledged, and the milliseconds since the Delivery was made. A
 * precise single-shot timer bounds the whole exchange. StopCourier creates the deliveries as its
 * children and hands back a guarded pointer that turns null once a delivery deletes itself.
 */
#include "net/StopCourier.h"

#include "net/CommandMessage.h"
#include "net/ESockError.h"
#include "net/WireFormat.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// One delivery: it ends, once, with its outcome, and takes its socket along.
class Delivery : public QObject {
public:
    Delivery(QObject *parent, const QByteArray &message, StopCourier::Done done)
        : QObject(parent), message_(message), done_(std::move(done))
    {
        connect(&socket_, &QTcpSocket::connected, this, [this] { socket_.write(message_); });
        connect(&socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(&socket_, &QTcpSocket::errorOccurred, this, [this] { end(socket_.errorString()); });
        bound_.setSingleShot(true);
        bound_.setTimerType(Qt::PreciseTimer); // a coarse timer may run a twentieth over
        connect(&bound_, &QTimer::timeout, this, [this] { end(socketErrorText(10060)); });
        roundTrip_.start();
    }

    void start(const QString &host, quint16 port, std::chrono::milliseconds bound)
    {
        socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        bound_.start(bound);
        socket_.connectToHost(host, port);
    }

    void abandon()
    {
        // Cleared first, so that any error signal the abort raises finds no Done to call.
        done_ = {};
        bound_.stop();
        socket_.abort();
        deleteLater();
    }

private:
    void read()
    {
        // A reply split over several reads is checked only once whole; bytes past the reply size
        // are not looked at.
        reply_ += socket_.readAll();
        if (reply_.size() < wire::replySize)
            return;
        try {
            checkOrderAcknowledged(reply_.left(wire::replySize));
            end({});
        } catch (const ESockError &error) {
            end(QString::fromUtf8(error.what()));
        }
    }

    // A connection given up is aborted, not closed: nothing it held back
    // may reach the server later.
    void end(const QString &failure)
    {
        // Ends at most once: the first of reply, error or bound clears done_, and a later signal
        // from the aborted socket returns here.
        if (!done_)
            return;
        bound_.stop();
        socket_.abort();
        const StopCourier::Done done = std::exchange(done_, {});
        done(failure, double(roundTrip_.nsecsElapsed()) / 1e6);
        deleteLater();
    }

    QTcpSocket socket_{this};
    QTimer bound_{this};
    QElapsedTimer roundTrip_;
    QByteArray message_;
    QByteArray reply_;
    StopCourier::Done done_;
};

} // namespace

StopCourier::Ticket StopCourier::send(const QString &host, quint16 port, const QByteArray &message,
                                      std::chrono::milliseconds bound, Done done)
{
    auto *delivery = new Delivery(this, message, std::move(done));
    delivery->start(host, port, bound);
    return delivery;
}

void StopCourier::abandon(const Ticket &ticket)
{
    if (auto *delivery = static_cast<Delivery *>(ticket.data()))
        delivery->abandon();
}
