#pragma once

#include "sim/MotionModel.h"
#include "sim/PoseLog.h"

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

// The motion model shared by the thread that feeds it bytes and the window
// that samples it, with the pose file written as the state changes.
class SimulatedBase {
public:
    struct Snapshot {
        Pose pose;
        std::vector<Point> trail;
    };

    // `metWall` is told, with the lock held, of each wall a move stops against.
    SimulatedBase(const ArenaSettings &arena, PoseLog *log, std::function<void(Wall)> metWall);

    // The pose file's first line, the base at power-on: once it listens, so
    // that a script knows its bytes will be heard from then on.
    void begin();
    // From any thread: the byte that came at `at`.
    void apply(std::uint8_t code, Seconds at);
    // Writes what changed up to `now` with no byte (a wall met), and a line
    // for `now` while the base moves; the window calls it ten times a second.
    void tick(Seconds now);
    Snapshot sample(Seconds at) const;
    // When the base comes to rest, from what it has been told so far: now
    // when still, the wall a move drives to, never while it wanders.
    std::optional<Seconds> restsAt(Seconds now) const;

private:
    void catchUp(Seconds now);
    void report(Seconds at);

    mutable std::mutex mutex_;
    MotionModel model_;
    PoseLog *log_;
    std::function<void(Wall)> metWall_;
    std::optional<Pose> reported_;
};

} // namespace sim
