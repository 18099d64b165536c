// How soon the simulated base acts on a byte: a station's write into a FIFO,
// the reader's thread woken and stamping it, the motion model taking it. One
// iteration is one byte, a move and a stop in turn so that each changes the
// order; the time is from just before write(2) to the model having taken it.
// The counters give the median and the 99th percentile of that time, and of
// the time to the reader's stamp alone.
#include "sim/CodeReader.h"
#include "sim/SimulatedBase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = sim::SimClock::Clock;

// The byte handed over, and when: stamped by the reader, taken by the model.
struct Handover {
    std::mutex mutex;
    std::condition_variable taken;
    int count = 0;
    Clock::time_point stamp;
    Clock::time_point applied;
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(fraction * double(values.size())))];
}

void BM_ByteToModel(benchmark::State &state)
{
    char folder[] = "/tmp/bench_sim.XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string fifo = std::string(folder) + "/port";
    ::mkfifo(fifo.c_str(), 0600);
    const sim::SimClock clock;
    sim::SimulatedBase base(sim::ArenaSettings{}, nullptr, {});
    Handover handover;
    sim::ReaderEvents events;
    events.code = [&](std::uint8_t code, Clock::time_point at) {
        base.apply(code, clock.at(at));
        const Clock::time_point applied = Clock::now();
        const std::lock_guard lock(handover.mutex);
        handover.stamp = at;
        handover.applied = applied;
        ++handover.count;
        handover.taken.notify_one();
    };
    events.badByte = [](std::uint8_t) {};
    events.ended = [] {};
    events.failed = [](const std::string &) {};
    {
        sim::CodeReader reader(sim::openCodeInput(fifo), events);
        const int station = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        const std::uint8_t connect = 1;
        [[maybe_unused]] ssize_t written = ::write(station, &connect, 1);
        std::vector<double> toModel;
        std::vector<double> toStamp;
        int sent = 1;
        for (auto _ : state) {
            const std::uint8_t byte = sent % 2 ? 7 : 9;
            // A station writes at most once a frame: the reader is back in its wait.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const Clock::time_point before = Clock::now();
            written = ::write(station, &byte, 1);
            std::unique_lock lock(handover.mutex);
            handover.taken.wait(lock, [&] { return handover.count > sent; });
            ++sent;
            const std::chrono::duration<double> latency = handover.applied - before;
            state.SetIterationTime(latency.count());
            toModel.push_back(std::chrono::duration<double, std::micro>(latency).count());
            toStamp.push_back(std::chrono::duration<double, std::micro>(handover.stamp - before).count());
        }
        ::close(station);
        state.counters["model_p50_us"] = percentile(toModel, 0.5);
        state.counters["model_p99_us"] = percentile(toModel, 0.99);
        state.counters["stamp_p50_us"] = percentile(toStamp, 0.5);
        state.counters["stamp_p99_us"] = percentile(toStamp, 0.99);
    }
    ::unlink(fifo.c_str());
    ::rmdir(folder);
}

} // namespace

BENCHMARK(BM_ByteToModel)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
