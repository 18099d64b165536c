#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// The frame timer: fires from the idle processing of the user-interface
// thread, only while the application is active and only in the outer event
// loop, and once per idle pass (interval 0). The handler pauses and resumes
// it, so ticks never overlap.
class TDXTimer : public QObject {
    Q_OBJECT
public:
    explicit TDXTimer(QObject *parent = nullptr);

    // Resuming restarts the time measurement behind LagCount.
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }

    // LagCount: milliseconds since the last firing or resume, divided by the
    // interval taken as at least 1; at least 1.
    std::function<void(int LagCount)> OnTimer;

private:
    void fire();
    void onDispatcherAboutToBlock();
    void rearm();

    QTimer idle_;
    QElapsedTimer sinceLast_;
    bool enabled_ = true;
    bool waitingForOuterLoop_ = false;
};
