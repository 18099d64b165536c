#include "Unit1/Form1.h"
#include "posix/LogLine.h"

#include "Unit1/LinkWatchdog.h"
#include "base/CommandCodes.h"
#include "base/SendToBase.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QRadioButton>

#include <exception>
#include <utility>

// With the safe stop on, the station stops its base when it would otherwise
// leave a moving order latched with nobody in control: when the operator
// switches to another program while steering with the keyboard, and when the
// window closes while the base is connected. Off, nothing here runs.
void TForm1::SetSafeStop(bool on)
{
    if (on == safeStop_)
        return;
    safeStop_ = on;
    if (on) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TForm1::safeStopOnDeactivation);
        orderRepeater_ = new OrderRepeater(*this);
    } else {
        disconnect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TForm1::safeStopOnDeactivation);
        delete std::exchange(orderRepeater_, nullptr);
    }
}

void TForm1::SetLinkTimeout(int milliseconds)
{
    delete std::exchange(linkTimeout_, nullptr);
    if (milliseconds > 0)
        linkTimeout_ = new LinkTimeout(*this, milliseconds);
}

void TForm1::safeStopOnDeactivation(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive || !KeyboardSteering())
        return;
    if (steersBase())
        stopLatchedBase();
    else if (relaysToServer())
        relayStopBestEffort();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (safeStop_ && Connected) {
        stopLatchedBase();
        if (relaysToServer())
            relayStopBestEffort();
    }
    QWidget::closeEvent(event);
}

void TForm1::stopLatchedBase()
{
    if (const auto code = lastBaseCode(); code && isMovingCode(*code))
        SendToBase(CodeStop);
}

void TForm1::relayStopBestEffort()
{
    if (!isMovingCode(LastRelayed))
        return;
    try {
        RelayToServer(CodeStop);
    } catch (const std::exception &error) {
        logLine("safe stop not relayed: %s", error.what());
    }
}
