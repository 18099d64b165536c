#include "Unit1/view/TDXTimer.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>

namespace {
constexpr int intervalMs = 0;
constexpr int outerLoopLevel = 1;
} // namespace

TDXTimer::TDXTimer(QObject *parent) : QObject(parent)
{
    // A zero-interval timer is serviced when no other event is pending.
    idle_.setInterval(intervalMs);
    connect(&idle_, &QTimer::timeout, this, &TDXTimer::Fire);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TDXTimer::Rearm);
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
            &TDXTimer::OnDispatcherAboutToBlock);
    sinceLast_.start();
    Rearm();
}

void TDXTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled)
        sinceLast_.restart();
    Rearm();
}

void TDXTimer::Fire()
{
    // A nested loop (a message box, a waiting send) must not run ticks, nor
    // spin on them: stand still until the outer loop is about to sleep.
    if (QThread::currentThread()->loopLevel() > outerLoopLevel) {
        waitingForOuterLoop_ = true;
        Rearm();
        return;
    }
    const qint64 elapsed = sinceLast_.restart();
    const int lagCount = int(std::max<qint64>(1, elapsed / std::max(intervalMs, 1)));
    if (OnTimer)
        OnTimer(lagCount);
}

void TDXTimer::OnDispatcherAboutToBlock()
{
    if (waitingForOuterLoop_ && QThread::currentThread()->loopLevel() <= outerLoopLevel) {
        waitingForOuterLoop_ = false;
        Rearm();
    }
}

// The idle timer runs exactly while ticks may fire; stopped, the thread sleeps.
void TDXTimer::Rearm()
{
    const bool run = enabled_ && !waitingForOuterLoop_ && QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (run && !idle_.isActive())
        idle_.start();
    else if (!run)
        idle_.stop();
}
