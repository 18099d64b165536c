#include "Unit1/Form1.h"

#include "Unit1/ChatMemo.h"
#include "Unit1/ErrorBox.h"
#include "base/CommandCodes.h"
#include "journal/Journal.h"
#include "net/ESockError.h"
#include "net/OrderRelay.h"
#include "net/TNMMsg.h"

#include <QCloseEvent>
#include <QRadioButton>
#include <QSignalBlocker>

#include <exception>

// The stops the station makes by itself are the policy's; the window tells
// it what happens and carries out what it asks.

// The safe stop also tries a stop that could not be relayed until it gets through.
void TForm1::setSafeStop(bool on)
{
    stopPolicy_->setSafeStop(on);
    relay_->setRetryStops(on);
}

void TForm1::setLinkTimeout(int milliseconds) { stopPolicy_->setLinkTimeout(std::chrono::milliseconds(milliseconds)); }

void TForm1::closeEvent(QCloseEvent *event)
{
    if (Connected)
        stopPolicy_->windowClosing();
    QWidget::closeEvent(event);
}

// A base in the autonomous mode takes no stop: it is brought back under the
// computer's command first, and the panel shows it so.
void TForm1::emergencyStop()
{
    if (!Connected)
        return;
    const OrderCause cause{OrderSource::EmergencyStop, {}, {}, {}};
    latchStop(true);
    if (RadioButton3->isChecked()) {
        const QSignalBlocker quiet(RadioButton4);
        RadioButton4->setChecked(true);
        SendToBase(CodeComputer, cause);
    }
    SendToBase(CodeStop, cause);
    if (servesClient())
        stopPolicy_->lockOut();
    if (relaysToServer() || relay_->moveMayStand()) {
        const OrderRelay::Result result = relay_->emergencyStop(cause);
        if (result.outcome == OrderRelay::Outcome::Failed)
            throw ESockError(result.failure);
    }
}

void TForm1::resetStop()
{
    latchStop(false);
    awaitingRelease_ = true;
    if (stopPolicy_->locked())
        stopPolicy_->unlock();
}

void TForm1::latchStop(bool latched)
{
    if (stopLatched_ == latched)
        return;
    stopLatched_ = latched;
    relay_->setMotionBlocked(latched);
    setControlEnabled(RadioButton3, Connected && !latched);
    if (journal_)
        journal_->record(journal::Note{latched ? "emergency stop latched" : "emergency stop reset"});
    requestTitle();
}

// While the emergency stop holds, nothing that sets the base going reaches
// the port, whoever asks; stops always do.
void TForm1::SendToBase(std::uint8_t code, const OrderCause &cause)
{
    if (stopLatched_ && setsBaseGoing(code)) {
        journalRefusal(code, cause, QString::fromUtf8("arrêt d'urgence"));
        return;
    }
    port_.send(code, cause);
}

void TForm1::setGuard(StopGuard *guard)
{
    guard_ = guard;
    stopPolicy_->setGuard(guard);
}

void TForm1::setOneDriver(bool on) { stopPolicy_->setOneDriver(on); }

bool TForm1::sendPending() const { return NMMsg->Busy(); }

void TForm1::stopOwnBase(const OrderCause &cause) { SendToBase(CodeStop, cause); }

void TForm1::showMemoLine(const QString &line) { chatMemo_->append(line); }
