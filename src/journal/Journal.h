#pragma once

#include "journal/Clock.h"
#include "journal/Entries.h"
#include "posix/FdHandle.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace journal {

// Thrown when the journal's file cannot be opened; what() says which and why.
class OpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The repeats gathered into one line.
struct FoldedRun {
    Stamp first;
    Stamp last;
    std::uint64_t count = 0;
    std::optional<double> rttMs; // the slowest
};

// What the station ordered, when and from where, for the operators of a base
// that hit a wall: one JSON object a line ("port", "relay", "chat", "note",
// "port_link"; tools/journal-timeline prints it as a timeline).
//
// Every line reaches the file with one write(2) on a descriptor opened with
// O_APPEND, with no buffering of ours: a killed station leaves every line it
// wrote, and the station and its stop guard appending to one journal never
// cut each other's lines. The descriptor is non-blocking, so that a FIFO
// whose reader is slow or gone costs lines, never a frame; the process must
// ignore SIGPIPE, as the station and its guard do.
//
// The frame tick writes the held direction about 60 times a second, so
// repeats are folded: the first order of a run is a line of its own at once;
// the orders that repeat it exactly (its fields but the times), each less
// than foldSpan after the one before, are gathered into a later line with
// "count", "last_time" and "last_mono_ms" ("time" and "mono_ms" are its
// first's), and "rtt_ms" the slowest round trip for relays. A folded line is
// written before any other line, and once foldSpan has passed since its first
// order: at the next record or flushDue, so that the station's timer bounds
// how late it comes. A run of stops says nothing new while it lasts (the tick
// repeats the stop at every frame while nothing is held), so its fold is one
// line, written once the run has ended: at the next other line, or at the
// first record or flushDue foldSpan after its last stop. Chat lines and notes
// are never folded.
class Journal {
public:
    static constexpr std::chrono::milliseconds foldSpan{1000};

    // Told, once, why lines are being lost when a write first fails (a full
    // disk, a FIFO without reader or full, a short write), and with an empty
    // reason at the first line that reaches the file steadySpan or more after
    // the last line lost: a pipe that takes one line in two is told once.
    using FaultListener = std::function<void(const std::string &reason)>;
    static constexpr std::chrono::milliseconds steadySpan{1000};

    // Appends to PATH, created 0644 if missing. Throws OpenError.
    explicit Journal(const std::string &path, FaultListener listener = {}, Clock &clock = systemClock());
    ~Journal(); // writes what is folded
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    // None of these waits, retries or throws: a line the file does not take
    // is counted and lost.
    void record(const Entry &entry) noexcept;
    void flushDue() noexcept; // writes a fold that has reached foldSpan
    void flush() noexcept;    // writes any fold now

    // The descriptor a forked stop guard appends its line to (appendOnce).
    int fd() const { return fd_.get(); }
    std::uint64_t lostLines() const { return lost_; }

private:
    // Reads the clock, then runs STEP, catching what it throws.
    template <class Step>
    void guarded(Step step) noexcept;
    bool repeatsRun(std::string_view kind, const Stamp &now) const;
    void foldIn(const Stamp &now, std::optional<double> rttMs);
    void writeDueFold(const Stamp &now);
    void writeFold();
    void writeLine(std::string_view kind, const Stamp &at, std::string_view fields, std::optional<double> rttMs,
                   const FoldedRun *fold);
    void noteOutcome(const std::string &failure);

    FdHandle fd_;
    FaultListener listener_;
    Clock &clock_;
    std::string fields_;       // of the entry being recorded
    std::string_view runKind_; // of the last line, empty when it cannot fold
    std::string runFields_;
    std::int64_t runLastMs_ = 0; // the last order of the run, folded or not
    bool runFoldsWhole_ = false;
    std::optional<FoldedRun> fold_;
    std::string line_;
    Stamp now_; // of the call being served
    bool failing_ = false;
    std::int64_t lastLossMs_ = 0;
    std::uint64_t lost_ = 0;
};

// For the stop guard, a forked process that has none of the station's
// objects: appends ENTRY, stamped now, with one write on FD (the journal's
// descriptor it inherited). Returns why the line was lost, or nothing.
std::string appendOnce(int fd, const Entry &entry);

} // namespace journal
