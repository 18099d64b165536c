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
    connect(&idle_, &QTimer::timeout, this, &TDXTimer::fire);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &TDXTimer::rearm);
    connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock, this,
            &TDXTimer::onDispatcherAboutToBlock);
    sinceLast_.start();
    rearm();
}

void TDXTimer::SetEnabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled)
        sinceLast_.restart();
    rearm();
}

void TDXTimer::fire()
{
    // A nested loop (a message box, a waiting send) must not run ticks, nor
    // spin on them: stand still until the outer loop is about to sleep.
    if (QThread::currentThread()->loopLevel() > outerLoopLevel) {
        waitingForOuterLoop_ = true;
        rearm();
        return;
    }
    const qint64 elapsed = sinceLast_.restart();
    const int lagCount = int(std::max<qint64>(1, elapsed / std::max(intervalMs, 1)));
    if (OnTimer)
        OnTimer(lagCount);
}

void TDXTimer::onDispatcherAboutToBlock()
{
    if (waitingForOuterLoop_ && QThread::currentThread()->loopLevel() <= outerLoopLevel) {
        waitingForOuterLoop_ = false;
        rearm();
    }
}

// The idle timer runs exactly while ticks may fire; stopped, the thread sleeps.
void TDXTimer::rearm()
{
    const bool run = enabled_ && !waitingForOuterLoop_ && QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (run && !idle_.isActive())
        idle_.start();
    else if (!run)
        idle_.stop();
}
