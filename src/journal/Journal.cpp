/*
 * Appends one JSON line per entry to a file or FIFO that is opened non-blocking for appending.
 * Foldable entries that repeat the previous one (same kind, same fields, less than foldSpan after
 * the last repeat) are counted rather than written. Those repeats later go out together as one
 * fold line carrying their count, the first and last times and the largest round trip. Each public
 * call runs through guarded(), which stamps now_ once and turns an exception into a loss. Losses
 * are counted, and the listener hears only when the failing state changes, which clears only after
 * steadySpan with no loss. appendOnce() writes a single entry without a Journal.
 */
#include "journal/Journal.h"

#include "journal/Fields.h"
#include "journal/JsonLine.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace journal {

namespace {

bool isFifo(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// O_NONBLOCK makes opening a FIFO that has no reader fail with ENXIO instead of waiting, and makes
// a write to a full pipe fail instead of blocking.
FdHandle openForAppend(const std::string &path)
{
    FdHandle fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644));
    if (fd.isOpen())
        return fd;
    const int error = errno;
    const std::string what = "cannot open the journal " + path + ": ";
    if (error == ENXIO && isFifo(path))
        throw OpenError(what + "it is a FIFO that nothing reads (start its reader first)");
    throw OpenError(what + std::generic_category().message(error));
}

// The fields go out in this order: kind, time, mono_ms, the entry's own fields, rtt_ms, then the
// fold's count and last times.
void composeLine(std::string &out, std::string_view kind, const Stamp &at, std::string_view fields,
                 std::optional<double> rttMs, const FoldedRun *fold)
{
    // assign resets out, so the caller's buffer is reused from line to line.
    out.assign(1, '{');
    JsonFields(out).text(field::kind, kind).localTime(field::time, at.wall).integer(field::monoMs, at.monoMs);
    if (!fields.empty()) {
        out += ',';
        out += fields;
    }
    if (rttMs)
        JsonFields(out).millis(field::rttMs, *rttMs);
    if (fold)
        JsonFields(out)
            .integer(field::count, std::int64_t(fold->count))
            .localTime(field::lastTime, fold->last.wall)
            .integer(field::lastMonoMs, fold->last.monoMs);
    out += "}\n";
}

// One write(2) a line and no retry: a second write could land after another
// process's line, and a full disk or pipe would only fail again.
std::string writeWhole(int fd, std::string_view line)
{
    ssize_t written;
    do
        written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    if (written < 0)
        return std::generic_category().message(errno);
    // A short write counts as a failure; the partial line stays in the file.
    if (std::size_t(written) != line.size())
        return "short write: " + std::to_string(written) + " of a line's " + std::to_string(line.size()) + " bytes";
    return {};
}

} // namespace

// An OpenError from opening leaves the constructor, so no Journal exists without an open
// descriptor.
Journal::Journal(const std::string &path, FaultListener listener, Clock &clock)
    : fd_(openForAppend(path)), listener_(std::move(listener)), clock_(clock)
{
    ::tzset(); // the local offset in force now, which localtime_r alone may not read
}

// Writes a pending fold so that its repeats are not lost.
Journal::~Journal() { flush(); }

template <class Step>
void Journal::guarded(Step step) noexcept
{
    try {
        // One stamp per call, shared by the call's lines and by its outcome.
        now_ = clock_.now();
        step();
    } catch (const std::exception &error) {
        // An exception counts as a loss, just as a failed write does.
        noteOutcome(error.what());
    }
}

void Journal::record(const Entry &entry) noexcept
{
    guarded([&] {
        // A fold that is due goes out first, so lines stay in time order.
        writeDueFold(now_);
        fields_.clear();
        const EntryShape shape = appendEntryFields(fields_, entry);
        // The same stop recorded at mono 1000 and again at 1050 is a repeat when 50 is below
        // foldSpan.
        if (shape.foldable && repeatsRun(shape.kind, now_)) {
            foldIn(now_, shape.rttMs);
            return;
        }
        // A different entry ends the run, so its fold is written before the new line.
        writeFold();
        writeLine(shape.kind, now_, fields_, shape.rttMs, nullptr);
        // An empty runKind_ means that no later entry can repeat this one.
        runKind_ = shape.foldable ? shape.kind : std::string_view();
        runFoldsWhole_ = shape.foldsWhole;
        // The swap keeps this line's fields for later comparison and reuses both buffers.
        runFields_.swap(fields_);
        runLastMs_ = now_.monoMs;
    });
}

void Journal::flushDue() noexcept
{
    guarded([&] { writeDueFold(now_); });
}

void Journal::flush() noexcept
{
    guarded([&] { writeFold(); });
}

bool Journal::repeatsRun(std::string_view kind, const Stamp &now) const
{
    // The gap is measured from the last repeat, so a steady stream keeps the run going.
    return !runKind_.empty() && kind == runKind_ && fields_ == runFields_ && now.monoMs - runLastMs_ < foldSpan.count();
}

void Journal::foldIn(const Stamp &now, std::optional<double> rttMs)
{
    // The count starts at 0 and is raised below: it counts repeats only, and first is the first
    // repeat's stamp.
    if (!fold_)
        fold_ = FoldedRun{now, now, 0, rttMs};
    fold_->last = now;
    ++fold_->count;
    if (rttMs)
        fold_->rttMs = std::max(*fold_->rttMs, *rttMs);
    runLastMs_ = now.monoMs;
}

// A stop's fold is due once its run has ended (no repeat for foldSpan), any
// other once it spans foldSpan.
void Journal::writeDueFold(const Stamp &now)
{
    if (!fold_)
        return;
    // With repeats at 1000 and at 5000 and a check at 5100, a stop measures from 5000 and any
    // other kind measures from 1000.
    const std::int64_t since = runFoldsWhole_ ? runLastMs_ : fold_->first.monoMs;
    if (now.monoMs - since >= foldSpan.count())
        writeFold();
}

void Journal::writeFold()
{
    if (!fold_)
        return;
    // fold_ is cleared before the write, so a throw while writing cannot write the fold twice.
    const FoldedRun fold = *std::exchange(fold_, std::nullopt);
    // The fold line is stamped with its first repeat, and the last one goes into its own fields.
    writeLine(runKind_, fold.first, runFields_, fold.rttMs, &fold);
}

void Journal::writeLine(std::string_view kind, const Stamp &at, std::string_view fields, std::optional<double> rttMs,
                        const FoldedRun *fold)
{
    composeLine(line_, kind, at, fields, rttMs, fold);
    noteOutcome(writeWhole(fd_.get(), line_));
}

void Journal::noteOutcome(const std::string &failure)
{
    // The listener is called only when the failing state flips.
    const bool wasFailing = failing_;
    if (!failure.empty()) {
        ++lost_;
        lastLossMs_ = now_.monoMs;
        failing_ = true;
    } else if (now_.monoMs - lastLossMs_ >= steadySpan.count()) {
        failing_ = false;
    }
    if (failing_ != wasFailing && listener_)
        listener_(failing_ ? failure : std::string());
}

std::string appendOnce(int fd, const Entry &entry)
{
    // Writes with the system clock and no folding, straight to the descriptor given.
    std::string fields;
    const EntryShape shape = appendEntryFields(fields, entry);
    std::string line;
    composeLine(line, shape.kind, systemClock().now(), fields, shape.rttMs, nullptr);
    return writeWhole(fd, line);
}

} // namespace journal
