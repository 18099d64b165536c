/*
 * The order listener and both timers share lost_: a failed order or the watch timer sets it, a
 * successful reopen clears it, and the heartbeat writes only while it is clear.
 */
#include "app/PortService.h"

#include "base/PortBackend.h"
#include "posix/LogLine.h"

#include <utility>

PortService::PortService(PortBackend &port, std::chrono::milliseconds repeat, Hooks hooks)
    : port_(port), hooks_(std::move(hooks)), orders_([this](std::uint8_t, const OrderCause &, std::error_code outcome) {
          if (outcome)
              noticeLoss();
      })
{
    QObject::connect(&watch_, &QTimer::timeout, [this] { watch(); });
    watch_.start(reopenPeriod);
    if (repeat.count() == 0)
        return;
    heartbeat_.setTimerType(Qt::PreciseTimer); // a coarse timer may be late by a twentieth of its period
    QObject::connect(&heartbeat_, &QTimer::timeout, [this] { beat(); });
    heartbeat_.start(repeat);
}

void PortService::noticeLoss()
{
    // port_.lost() tells a loss from another failed order, and lost_ keeps the report to one per
    // outage.
    if (lost_ || !port_.lost())
        return;
    lost_ = true;
    const std::string reason = port_.lossReason();
    logLine("port %s lost (%s): trying to open it again every %lld ms", port_.description().c_str(), reason.c_str(),
            static_cast<long long>(reopenPeriod.count()));
    hooks_.linkChanged(reason);
}

void PortService::watch()
{
    if (!lost_) {
        noticeLoss();
        return;
    }
    if (!port_.reopen())
        return;
    // Cleared first, so the heartbeat resumes and a failure of the restoring orders is reported as
    // a new loss.
    lost_ = false;
    hooks_.linkChanged({});
    hooks_.restorePanelState();
    logLine("port %s back: the panel's state written to it", port_.description().c_str());
}

void PortService::beat()
{
    if (!lost_)
        hooks_.repeatLatched();
}
