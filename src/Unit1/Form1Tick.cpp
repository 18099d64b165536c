#include "Unit1/Form1.h"

#include "Unit1/ErrorBox.h"
#include "Unit1/Steering.h"
#include "Unit1/view/TDXDraw.h"
#include "Unit1/view/TDXImageList.h"
#include "Unit1/view/TDXTimer.h"
#include "base/CommandCodes.h"
#include "input/DXInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

void TForm1::createComponents()
{
    DXImageList = new TDXImageList(DXDraw);
    DXDraw->OnInitializeSurface = [this] { DXDrawInitializeSurface(); };
    DXInput = new TDXInput(this, this);
    connect(DXInput, &TDXInput::padChanged, this, [this](const QString &line) {
        showMemoLine(line);
        requestTitle();
    });
    DXTimer = new TDXTimer(this);
    DXTimer->OnTimer = [this](int lagCount) {
        runHandler([&] {
            try {
                DXTimerTimer(lagCount);
            } catch (...) {
                tickFailed_ = true;
                operatorPressed_ = false;
                throw;
            }
        });
    };
    qApp->installEventFilter(this);
}

void TForm1::DXDrawInitializeSurface()
{
    TPictureCollectionItem &picture = DXImageList->Item(0);
    BaseY = DXDraw->SurfaceHeight() - picture.Height();
    BaseX = DXDraw->SurfaceWidth() / 2 - picture.Width() / 2;
}

// The picture moves one pixel per tick whatever the time between ticks, so
// LagCount is not looked at.
void TForm1::DXTimerTimer(int /*LagCount*/)
{
    DXTimer->SetEnabled(false);
    // The pad's stop button is the stop key's twin, in every state of the panel.
    if (DXInput->takeStopPressed())
        runHandler([this] { emergencyStop(); });
    if (!DXDraw->CanDraw()) {
        DXTimer->SetEnabled(true);
        return;
    }
    DXDraw->Fill(0);
    DXImageList->Item(0).Draw(DXDraw->Surface(), BaseX, BaseY, 0);
    // Only a steering branch reads the held directions (see steer); in every
    // other frame the states stay empty.
    DXInput->clearStates();
    DirectionText.clear();
    if (keyboardSteering()) {
        steeringBranch();
        networkBranch();
    }
    drawOverlay();
    DXDraw->Canvas().Release();
    DXDraw->Flip();
    DXTimer->SetEnabled(true);
}

// Both branches move the picture, give the order, then name the direction:
// an order that fails leaves the move done and the word unset. The devices
// are read here only, in a frame that steers: on X11 the key map is a round
// trip to the server. While an edit of the network panel has the focus, the
// keys are text being typed, not orders: only the joystick steers then.
void TForm1::steer(const std::function<void(std::uint8_t, const OrderCause &)> &order)
{
    DXInput->Update();
    const SteeringCase &held = heldNow();
    BaseX += held.dx;
    BaseY += held.dy;
    order(held.code, {heldBy(held), {}, {}, {}});
    DirectionText = QString::fromUtf8(commandWord(held.code));
}

// While the emergency stop holds nothing is held; once it is reset, a
// direction held through the reset still counts as nothing until it has been
// let go (a stick back in its dead zone), so that the reset restarts no motion.
const SteeringCase &TForm1::heldNow()
{
    static const SteeringCase &nothingHeld = steeringCaseFor(TDXInputStates());
    const SteeringCase &held = steeringCaseFor(editHasFocus() ? DXInput->JoystickStates() : DXInput->States());
    if (awaitingRelease_ && held.code == CodeStop)
        awaitingRelease_ = false;
    return stopLatched_ || awaitingRelease_ ? nothingHeld : held;
}

// The keyboard when it alone holds the direction acted on.
OrderSource TForm1::heldBy(const SteeringCase &held) const
{
    if (held.code == CodeStop)
        return OrderSource::Tick;
    if (!editHasFocus() && steeringCaseFor(DXInput->KeyboardStates()).code == held.code)
        return OrderSource::Keyboard;
    return OrderSource::Joystick;
}

bool TForm1::editHasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == Edit1 || focus == Edit2 || focus == Edit3);
}

void TForm1::steeringBranch()
{
    if (steersBase())
        steer([this](std::uint8_t code, const OrderCause &cause) { SendToBase(code, cause); });
}

void TForm1::networkBranch()
{
    if (!relaysToServer())
        return;
    // Once a send failed, the tick's stop with nothing held is the
    // station's own: no box for it, or the operator would get one per click.
    steer([this](std::uint8_t code, const OrderCause &cause) {
        stopPolicy_->tickSteered(code);
        if (code == CodeStop && relay_->link().failingSince)
            relayStop(cause);
        else
            RelayToServer(code, cause);
    });
}

const char *TForm1::networkStatusLine() const
{
    if (servesClient())
        return "RESEAU [Serveur]: En attente des commandes du client...";
    if (relaysToServer())
        return "RESEAU [Client]: Cet ordinateur controle maintenant la base...";
    return nullptr;
}

// Every condition is read here, after the branches, as they left the panel.
void TForm1::drawOverlay()
{
    TDXCanvas &canvas = DXDraw->Canvas();
    canvas.SetBrushClear();
    canvas.SetFontColor(qRgb(255, 255, 255));
    canvas.SetFontSize(8);
    static const QString connected = QString::fromUtf8("Base: Connecté");
    static const QString disconnected = QString::fromUtf8("Base: Dé-Connecté");
    canvas.TextOut(1, 1, QStringLiteral("DxDraw: Initialised."));
    canvas.TextOut(1, 20, QStringLiteral("X:%1  Y:%2").arg(BaseX).arg(BaseY));
    canvas.TextOut(1, 50, Connected ? connected : disconnected);
    const QString pad = DXInput->padStatus();
    canvas.TextOut(1, 65, QStringLiteral("DxInput: ") + DirectionText + (pad.isEmpty() ? pad : " (" + pad + ')'));
    if (const char *status = networkStatusLine())
        canvas.TextOut(1, DXDraw->SurfaceHeight() - 16, QString::fromLatin1(status));
}

// After an error ended a tick, ticks wait for the operator: a lasting relay
// failure then shows one error box per click or key, never a stream of boxes
// that would keep the operator from "Deconnexion" or "Souris". They resume
// at the release that completes a press made in this window, before the
// release is delivered: a button acts on its release, and a tick cannot run
// before that delivery (nor in a nested loop it opens), so no tick's box can
// take the release from the control. A release alone (the key that closed an
// error box) resumes nothing.
bool TForm1::isOperatorInputHere(QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent *>(event)->isAutoRepeat())
            return false;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    return watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this;
}

void TForm1::resumeAfterOperatorInput(QEvent::Type input)
{
    if (input == QEvent::KeyPress || input == QEvent::MouseButtonPress) {
        operatorPressed_ = true;
        return;
    }
    if (!operatorPressed_)
        return;
    tickFailed_ = false;
    operatorPressed_ = false;
    DXTimer->SetEnabled(true);
}
