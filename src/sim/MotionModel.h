#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

namespace sim {

// Time since the simulator started (or since a replayed session began).
using Seconds = std::chrono::duration<double>;

// Metres in the arena: x to the right, y downwards, as on screen; (0, 0) is
// the inner corner of the top and left walls.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

// The base's footprint, in the proportions of its picture (183 x 172).
inline constexpr double bodyWidth = 0.40;
inline constexpr double bodyDepth = 0.40 * 172 / 183;

struct ArenaSettings {
    double width = 4.0;  // inside the walls
    double height = 3.0; // inside the walls
    double speed = 0.3;  // metres per second, for every move
    // Where the base's centre stands at power-on; empty: against the bottom
    // wall, half-way across, where the station's view puts its picture.
    std::optional<Point> start;
};

// The corners the base's centre can reach: the walls less half the body.
struct Reach {
    double left, top, right, bottom;
    bool contains(Point p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
};
Reach reachOf(const ArenaSettings &arena);
Point startOf(const ArenaSettings &arena);

enum class BaseState { Disconnected, Stopped, Moving, Wall, Wandering };
enum class Wall { None, Left, Right, Top, Bottom };

// The pose file's one-word names of the states.
const char *stateWord(BaseState state);

// The base moves: its pose changes with every moment.
constexpr bool isMoving(BaseState state) { return state == BaseState::Moving || state == BaseState::Wandering; }

struct Pose {
    Point position;
    Point heading{0, -1}; // unit vector of the latest motion; at power-on the base faces up
    BaseState state = BaseState::Disconnected;
    Wall wall = Wall::None;           // the wall it stands against, in state Wall
    std::optional<std::uint8_t> code; // the byte latched, none before the first
    Seconds latchedSince{0};          // when that byte replaced a different one
    double distance = 0;              // metres driven since power-on
};

struct TimedCode {
    Seconds at;
    std::uint8_t code;
};

// What the base does with the bytes it is given: a pure function of the
// codes, the times they came and the time asked about. The port latches a
// byte, so only a byte that differs from the one before it changes anything;
// a move goes on at a steady speed until another byte or a wall stops it.
class MotionModel {
public:
    // The trail keeps this many corners; older ones are dropped.
    static constexpr std::size_t trailLength = 4096;

    explicit MotionModel(const ArenaSettings &arena);

    // Takes the byte that came at `at`. Times never run backwards: a byte
    // stamped before the one before it counts as coming with it.
    void apply(std::uint8_t code, Seconds at);

    // The pose at `at`, no earlier than the latest byte.
    Pose at(Seconds at) const;
    // When the state next changes with no byte: the moment a move meets its wall.
    std::optional<Seconds> nextChange() const;
    // Where the base has been, corner by corner, ending where it is at `at`.
    std::vector<Point> trail(Seconds at) const;

    const ArenaSettings &arena() const { return arena_; }

private:
    enum class Mode { Off, Commanded, Autonomous };

    // One stretch of motion, from the latest byte that changed it.
    struct Segment {
        Seconds start{0};
        Point from;
        Point velocity;            // metres per second
        Seconds lasts{0};          // how long it moves: up to its wall, or for ever while wandering
        bool wanders = false;      // reflected at the walls instead of stopped by them
        Wall ahead = Wall::None;   // the wall a straight move stops against
        double distanceBefore = 0; // driven before this stretch
    };

    Mode modeAfter(std::uint8_t code) const;
    Segment segmentFor(Mode mode, std::uint8_t code, const Pose &from) const;
    Segment straight(Point direction, const Pose &from) const;
    Segment wander(const Pose &from) const;
    Point positionAt(Seconds dt) const;
    Point headingAt(Seconds dt, Point last) const;
    std::vector<Point> cornersSince(Seconds dt, std::size_t most) const;
    void keepCorner(Point corner);

    ArenaSettings arena_;
    Reach reach_;
    Mode mode_ = Mode::Off;
    std::optional<std::uint8_t> latched_;
    Seconds latchedSince_{0};
    Seconds latest_{0};
    Point heading_{0, -1}; // the heading the current stretch started from
    Segment segment_;
    std::deque<Point> corners_;
};

// The pose that `codes`, in order, leave at `at`; codes after `at` are not looked at.
Pose simulate(const ArenaSettings &arena, std::span<const TimedCode> codes, Seconds at);

} // namespace sim
