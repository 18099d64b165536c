#pragma once

#include "base/PortBackend.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>

// Tells the log when a port refuses orders and how many were lost, in one
// line at the first refusal and then at most one line per quiet period, so a
// port that refuses at every frame does not bury the rest of the log. A port
// that went away is not told here (see portLostError).
class PortFaultLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration quietPeriod = std::chrono::seconds(5);

    PortFaultLog(std::string portName, std::FILE *stream);

    // Takes the outcome of one write. True when it changed what the operator
    // must be shown: the port started or stopped refusing, or refuses for
    // another reason.
    bool note(std::error_code outcome, Clock::time_point now);
    // Writes what the quiet period held back; for the end of the run.
    void flush();

private:
    bool hasNews() const { return lostSinceLine_ > 0 || refusing() != saidRefusing_; }
    // A lost port's orders are no refusal: its watcher tells the loss once.
    bool refusing() const { return lastOutcome_ && lastOutcome_.category() != portLostCategory(); }
    void writeLine(Clock::time_point now);

    std::string portName_;
    std::FILE *stream_;
    std::error_code lastOutcome_;
    bool saidRefusing_ = false;
    std::uint64_t lostSinceLine_ = 0;
    std::uint64_t lostInAll_ = 0;
    std::optional<Clock::time_point> lastLine_;
};
