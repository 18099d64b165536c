#include "Unit1/Form1.h"

#include "Unit1/ChatMemo.h"
#include "Unit1/ErrorBox.h"
#include "base/CommandCodes.h"
#include "base/SendToBase.h"
#include "net/CommandMessage.h"
#include "net/ESockError.h"
#include "net/TNMMsg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWindow>

#include <exception>

// The stops the station makes by itself are the policy's; the window tells
// it what happens and carries out what it asks.

void TForm1::setSafeStop(bool on) { stopPolicy_->setSafeStop(on); }

void TForm1::setLinkTimeout(int milliseconds) { stopPolicy_->setLinkTimeout(std::chrono::milliseconds(milliseconds)); }

void TForm1::closeEvent(QCloseEvent *event)
{
    if (Connected)
        stopPolicy_->windowClosing();
    QWidget::closeEvent(event);
}

// The stop key works whatever holds the focus, an edit or an error box
// included: it is seen as it reaches the focused window, before any
// control, and once (a key a control ignores goes on to its parents), and a
// box's own Escape still closes the box afterwards. The unlock key is
// another, so that no stop ever lifts the lock it makes.
// This station's window, or an error box over it: another station's window
// in this process (the tests have two) has its own stop key.
bool TForm1::isThisWindowOrItsBox(QObject *watched) const
{
    const auto *window = qobject_cast<const QWindow *>(watched);
    return window && (window == windowHandle() || window->transientParent() == windowHandle());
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
    if (key.keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_R) && stopPolicy_->locked()) {
        liftLockOut();
        return true;
    }
    return false;
}

void TForm1::emergencyStop()
{
    if (!Connected)
        return;
    const OrderCause cause{OrderSource::EmergencyStop, {}, {}, {}};
    SendToBase(CodeStop, cause);
    if (servesClient())
        stopPolicy_->lockOut();
    if (relaysToServer()) {
        // One stop, even when the last order relayed was a stop already.
        if (const auto failure = relayQuietly(CodeStop, cause)) {
            stopPolicy_->relayEnded(CodeStop, false);
            throw ESockError(*failure);
        }
        stopPolicy_->relayEnded(CodeStop, true);
    }
}

void TForm1::liftLockOut() { stopPolicy_->unlock(); }

bool TForm1::sendPending() const { return NMMsg->Busy(); }

void TForm1::stopOwnBase(const OrderCause &cause) { SendToBase(CodeStop, cause); }

void TForm1::showMemoLine(const QString &line) { chatMemo_->append(line); }

// A send of the station's own, not the operator's: no echo line, no failure
// line, no error box. It counts as relayed like any other.
std::optional<QString> TForm1::relayQuietly(std::uint8_t code, const OrderCause &cause)
{
    const QScopedValueRollback quiet(quietSend_, true);
    try {
        relayOrderNow(code, cause);
        return std::nullopt;
    } catch (const SendAbandoned &) {
        return QStringLiteral("given up for a stop");
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}
