#include "Unit1/LinkWatchdog.h"
#include "posix/LogLine.h"

#include "Unit1/Form1.h"
#include "base/CommandCodes.h"
#include "base/SendToBase.h"
#include "net/CommandMessage.h"
#include "net/TNMMsg.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <exception>
#include <utility>

namespace {

// Takes the client's event handlers away for one send, so that it adds no
// memo line, and gives them back afterwards.
class SilencedClient {
public:
    explicit SilencedClient(TNMMsg &client)
        : client_(client), sent_(std::exchange(client.OnMessageSent, {})),
          invalidHost_(std::exchange(client.OnInvalidHost, {})),
          connectionFailed_(std::exchange(client.OnConnectionFailed, {}))
    {
    }
    ~SilencedClient()
    {
        client_.OnMessageSent = std::move(sent_);
        client_.OnInvalidHost = std::move(invalidHost_);
        client_.OnConnectionFailed = std::move(connectionFailed_);
    }
    SilencedClient(const SilencedClient &) = delete;
    SilencedClient &operator=(const SilencedClient &) = delete;

private:
    TNMMsg &client_;
    decltype(TNMMsg::OnMessageSent) sent_;
    decltype(TNMMsg::OnInvalidHost) invalidHost_;
    decltype(TNMMsg::OnConnectionFailed) connectionFailed_;
};

} // namespace

OrderRepeater::OrderRepeater(TForm1 &form) : QObject(&form), form_(form)
{
    timer_.setInterval(periodMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &OrderRepeater::onPeriod);
    timer_.start();
    sinceLastPeriod_.start();
}

// A repeat never overlaps another send, whose order it could overtake. Nor
// does it come while an error box waits for the operator: the ticks stand
// still then, so the order is no longer confirmed.
void OrderRepeater::onPeriod()
{
    // After a long gap (the process was stopped, the thread held up), the
    // order may be stale: the ticks get one period to relay what is held now.
    if (sinceLastPeriod_.restart() > staleAfterMs)
        return;
    if (form_.NMMsg->Busy() || QApplication::activeModalWidget() || !isMovingCode(form_.LastRelayed))
        return;
    if (form_.relaysToServer()) {
        stopTried_ = false;
        sayAgain(form_.LastRelayed);
    } else if (!std::exchange(stopTried_, true)) {
        // Disconnected, or another mode or role: nothing here could stop
        // that order any more. One try.
        form_.relayStopBestEffort();
    }
}

void OrderRepeater::sayAgain(std::uint8_t code)
{
    const SilencedClient silenced(*form_.NMMsg);
    try {
        form_.sendToServer(commandMessage(code));
        failing_ = false;
    } catch (const std::exception &error) {
        if (!std::exchange(failing_, true))
            logLine("order not repeated to the server: %s", error.what());
    }
}

LinkTimeout::LinkTimeout(TForm1 &form, int timeoutMs) : QObject(&form), form_(form)
{
    deadline_.setSingleShot(true);
    deadline_.setInterval(timeoutMs);
    deadline_.setTimerType(Qt::PreciseTimer);
    connect(&deadline_, &QTimer::timeout, this, &LinkTimeout::expire);
}

void LinkTimeout::heard() { deadline_.start(); }

// While the station serves a client, its base moves only on the client's orders.
void LinkTimeout::expire()
{
    const auto code = lastBaseCode();
    if (!form_.servesClient() || !code || !isMovingCode(*code))
        return;
    SendToBase(CodeStop);
    form_.Memo1->appendPlainText(QString::fromUtf8("Liaison perdue : arrêt de la base"));
}
