#include "Unit1/Form1.h"

#include "Unit1/ChatMemo.h"
#include "Unit1/ErrorBox.h"
#include "base/CommandCodes.h"
#include "journal/Journal.h"
#include "net/ESockError.h"
#include "net/OrderRelay.h"
#include "net/TNMMsg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QWindow>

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

// The stop key works whatever holds the focus, an edit or any number of
// error boxes included: it is seen as it reaches the focused window, before
// any control, and once (a key a control ignores goes on to its parents),
// and a box's own Escape still closes the box afterwards. The reset key is
// another, so that no stop ever lifts the latch it makes.
// This station's window, or a box over it or over another box of it:
// another station's window in this process (the tests have two) has its
// own stop key.
bool TForm1::isThisWindowOrItsBox(QObject *watched) const
{
    for (const auto *window = qobject_cast<const QWindow *>(watched); window; window = window->transientParent())
        if (window == windowHandle())
            return true;
    return false;
}

bool TForm1::takeStopKeys(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isThisWindowOrItsBox(watched))
        return false;
    const auto &key = static_cast<const QKeyEvent &>(*event);
    if (key.isAutoRepeat())
        return false;
    if (key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier) {
        runHandler([this] { emergencyStop(); });
        return false;
    }
    if (key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_R)
        && (stopLatched_ || stopPolicy_->locked())) {
        resetStop();
        return true;
    }
    return false;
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
