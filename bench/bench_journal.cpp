// What the journal costs the frame tick, whose budget for it is 20 us at the
// 99th percentile: a repeat of the held order (folded: usually no write) and
// a new order (one write to a real file), each call timed on its own for the
// percentiles; and the size of an hour of held-key steering. The journals go
// to a folder of TMPDIR (or /tmp): point TMPDIR at a disk where /tmp is a tmpfs.
#include "journal/Journal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

constexpr std::int64_t frameUs = 16'667; // 60 Hz
constexpr int timerFrames = 15;          // the station's timer calls flushDue four times a second

// The frames' time, moved by the benchmark.
class FrameClock final : public journal::Clock {
public:
    journal::Stamp now() override { return {system_clock::time_point(microseconds(start_ + us_)), us_ / 1000}; }
    void nextFrame() { us_ += frameUs; }

private:
    const std::int64_t start_ = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::int64_t us_ = 0;
};

// A journal file of its own, removed afterwards.
class JournalFile {
public:
    JournalFile()
        : path_(std::filesystem::temp_directory_path() / ("bench_journal-" + std::to_string(::getpid()) + ".jsonl"))
    {
        std::filesystem::remove(path_);
    }
    ~JournalFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }
    std::uintmax_t size() const { return std::filesystem::file_size(path_); }

private:
    std::filesystem::path path_;
};

journal::Entry held(std::uint8_t code, OrderSource cause) { return journal::PortOrder{code, {.source = cause}}; }

void reportPercentiles(benchmark::State &state, std::vector<double> &ns)
{
    std::sort(ns.begin(), ns.end());
    const auto at = [&](double share) { return ns[std::size_t(share * double(ns.size() - 1))] / 1000; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = at(1.0);
}

// One record a frame, as the frame tick calls it; ENTRY gives each frame's order.
template <class EntryOfFrame>
void recordEachFrame(benchmark::State &state, EntryOfFrame entryOfFrame)
{
    JournalFile file;
    FrameClock clock;
    journal::Journal journal(file.path(), {}, clock);
    std::vector<double> ns;
    ns.reserve(std::size_t(state.max_iterations));
    std::int64_t frame = 0;
    for (auto _ : state) {
        const journal::Entry entry = entryOfFrame(frame);
        const auto start = steady_clock::now();
        journal.record(entry);
        const duration<double> took = steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ns.push_back(took.count() * 1e9);
        clock.nextFrame();
        if (++frame % timerFrames == 0)
            journal.flushDue();
    }
    journal.flush();
    reportPercentiles(state, ns);
    state.counters["bytes_per_record"] = double(file.size()) / double(frame);
}

void BM_RecordRepeat(benchmark::State &state)
{
    recordEachFrame(state, [](std::int64_t) { return held(7, OrderSource::Keyboard); });
}

void BM_RecordNewLine(benchmark::State &state)
{
    recordEachFrame(state, [](std::int64_t frame) {
        return frame % 2 ? held(7, OrderSource::Keyboard) : held(9, OrderSource::Tick);
    });
}

// An hour of keyboard steering at 60 Hz: a direction held 1 to 6 s, then
// released 1 to 4 s (the tick's stop every frame), over and over.
void BM_JournalPerHourOfSteering(benchmark::State &state)
{
    constexpr std::int64_t hourFrames = 60 * 60 * 60;
    for (auto _ : state) {
        JournalFile file;
        FrameClock clock;
        std::mt19937 random(17);
        {
            journal::Journal journal(file.path(), {}, clock);
            for (std::int64_t frame = 0; frame < hourFrames;) {
                const auto code = std::uint8_t(std::uniform_int_distribution<int>(5, 8)(random));
                const int holdFrames = std::uniform_int_distribution<int>(60, 360)(random);
                const int releaseFrames = std::uniform_int_distribution<int>(60, 240)(random);
                for (int i = 0; i < holdFrames + releaseFrames && frame < hourFrames; ++i, ++frame) {
                    journal.record(i < holdFrames ? held(code, OrderSource::Keyboard) : held(9, OrderSource::Tick));
                    clock.nextFrame();
                    if (frame % timerFrames == 0)
                        journal.flushDue();
                }
            }
        }
        state.counters["bytes_per_hour"] = double(file.size());
        state.counters["MiB_per_day"] = double(file.size()) * 24 / (1 << 20);
    }
}

} // namespace

// A fixed count: the new lines of a run of its own choosing could fill the disk.
BENCHMARK(BM_RecordRepeat)->Iterations(200'000)->UseManualTime();
BENCHMARK(BM_RecordNewLine)->Iterations(200'000)->UseManualTime();
BENCHMARK(BM_JournalPerHourOfSteering)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
