/*
 * note counts each refused write and prints a line only when there is news and the quiet period
 * since the last line has passed; flush prints what was held back.
 */
#include "base/PortFaultLog.h"

#include "base/PortBackend.h"
#include "posix/LogLine.h"

#include <cinttypes>
#include <utility>

PortFaultLog::PortFaultLog(std::string portName, std::FILE *stream) : portName_(std::move(portName)), stream_(stream) {}

bool PortFaultLog::note(std::error_code outcome, Clock::time_point now)
{
    const bool changed = outcome != lastOutcome_;
    lastOutcome_ = outcome;
    if (refusing()) {
        ++lostSinceLine_;
        ++lostInAll_;
    }
    // The first line comes at once; refusals at 0 s, 1 s and 2 s give a line at 0 s, then the next
    // one at the first note from 5 s on.
    if (hasNews() && (!lastLine_ || now - *lastLine_ >= quietPeriod))
        writeLine(now);
    return changed;
}

void PortFaultLog::flush()
{
    if (hasNews())
        writeLine(Clock::now());
}

void PortFaultLog::writeLine(Clock::time_point now)
{
    const std::string state =
        refusing() ? "refuses orders (" + lastOutcome_.message() + ")" : std::string("takes orders again");
    if (lostSinceLine_ > 0)
        logLineTo(fileno(stream_), "%s %s: %" PRIu64 " lost, %" PRIu64 " in all", portName_.c_str(), state.c_str(),
                  lostSinceLine_, lostInAll_);
    else
        logLineTo(fileno(stream_), "%s %s: %" PRIu64 " lost in all", portName_.c_str(), state.c_str(), lostInAll_);
    saidRefusing_ = refusing();
    lostSinceLine_ = 0;
    lastLine_ = now;
}
