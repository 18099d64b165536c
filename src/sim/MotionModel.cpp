/*
 * Computes where the simulated base is at any moment, as a pure function of the bytes applied so
 * far. apply latches each new byte, keeps the finished stretch's corners for the trail, picks the
 * next mode and builds a new Segment. That Segment is a straight move ending at its wall, a still
 * one, or an endless wander reflected off the walls. at, trail and nextChange only read the
 * current Segment and the kept corners, and they evaluate motion in closed form from the segment's
 * start instead of stepping through time. simulate replays timed codes through a fresh model.
 */
#include "sim/MotionModel.h"

#include "base/CommandCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace sim {

namespace {

// A wander's duration, so the cap in positionAt never applies to it.
constexpr Seconds forEver{std::numeric_limits<double>::infinity()};
// A wandering base sets off this far clockwise from where it faced, so that
// it does not just shuttle between two walls.
constexpr double wanderTurnRadians = std::numbers::pi / 6;

// A move's code, its unit direction, and the wall it stops against.
struct MoveCase {
    std::uint8_t code;
    Point direction;
    Wall stopsAt;
};

// As the station's view moves the picture.
// clang-format off
constexpr MoveCase moves[] = {
    {CodeUp,    { 0, -1}, Wall::Top},
    {CodeDown,  { 0, +1}, Wall::Bottom},
    {CodeLeft,  {-1,  0}, Wall::Left},
    {CodeRight, {+1,  0}, Wall::Right},
};
// clang-format on

const MoveCase *moveFor(std::uint8_t code)
{
    // Null for any code that is not a move; segmentFor then makes a still segment.
    for (const MoveCase &move : moves)
        if (move.code == code)
            return &move;
    return nullptr;
}

// Where a point moving freely between two walls is, reflected at each:
// unfolded, the motion is a straight line; folding it back into [low, high]
// gives the bounces without stepping through them.
double fold(double unfolded, double low, double high)
{
    // With low 0.2, high 3.8 and span 3.6, unfolded 5.0 gives r 4.8, past the span, so 3.8 - 1.2 =
    // 2.6: it hit 3.8 and came back 1.2.
    const double span = high - low;
    if (span <= 0)
        return low;
    double r = std::fmod(unfolded - low, 2 * span);
    // fmod keeps the sign of its first argument, so negative offsets are shifted into [0, 2 span).
    if (r < 0)
        r += 2 * span;
    return r <= span ? low + r : high - (r - span);
}

// +1 while the folded point runs the way the unfolded one does, -1 on the way back.
double foldedSign(double unfolded, double low, double high)
{
    const double span = high - low;
    double r = std::fmod(unfolded - low, 2 * span);
    if (r < 0)
        r += 2 * span;
    // At r equal to span, on the far wall, this already counts as the way back.
    return r < span ? 1 : -1;
}

// The last `most` moments in (0, duration] at which a point leaving `from`
// at `speed` (signed) meets a wall of [low, high].
void addBounces(double from, double speed, double low, double high, double duration, std::size_t most,
                std::vector<double> &times)
{
    // first and last are positions in spans from low; each integer k between them is a wall at low
    // + k * span, met at (low + k * span - from) / speed.
    const double span = high - low;
    if (speed == 0 || span <= 0)
        return;
    const double first = (from - low) / span;
    const double last = (from + speed * duration - low) / span;
    const auto count = static_cast<std::int64_t>(most);
    if (speed > 0) {
        // With from 1, speed 0.3, low 0.2, span 3.6 and duration 20: first 0.222 and last 1.889,
        // so only k = 1, met at (3.8 - 1) / 0.3 = 9.33 s.
        const auto lowest = static_cast<std::int64_t>(std::floor(first)) + 1;
        const auto highest = static_cast<std::int64_t>(std::floor(last));
        // Starting at highest - count + 1 keeps only the last `most` crossings, without looping
        // over earlier ones.
        for (std::int64_t k = std::max(lowest, highest - count + 1); k <= highest; ++k)
            times.push_back((low + double(k) * span - from) / speed);
    } else {
        // Mirrored when moving down: walls below first and at or above last, walked downwards,
        // which is in time order.
        const auto highest = static_cast<std::int64_t>(std::ceil(first)) - 1;
        const auto lowest = static_cast<std::int64_t>(std::ceil(last));
        for (std::int64_t k = std::min(highest, lowest + count - 1); k >= lowest; --k)
            times.push_back((low + double(k) * span - from) / speed);
    }
}

Point unit(Point v)
{
    const double length = std::hypot(v.x, v.y);
    // A zero vector is returned as it is rather than divided by zero.
    return length > 0 ? Point{v.x / length, v.y / length} : v;
}

} // namespace

Reach reachOf(const ArenaSettings &arena)
{
    // A 4 x 3 m room gives left 0.2, top about 0.188, right 3.8 and bottom about 2.812.
    return {bodyWidth / 2, bodyDepth / 2, arena.width - bodyWidth / 2, arena.height - bodyDepth / 2};
}

Point startOf(const ArenaSettings &arena)
{
    // By default the centre stands half-way across, at reach_.bottom.
    return arena.start.value_or(Point{arena.width / 2, arena.height - bodyDepth / 2});
}

const char *stateWord(BaseState state)
{
    switch (state) {
    case BaseState::Disconnected:
        return "disconnected";
    case BaseState::Stopped:
        return "stopped";
    case BaseState::Moving:
        return "moving";
    case BaseState::Wall:
        return "wall";
    case BaseState::Wandering:
        return "wandering";
    }
    return "?";
}

MotionModel::MotionModel(const ArenaSettings &arena) : arena_(arena), reach_(reachOf(arena))
{
    // The start is the first corner, and keepCorner never drops below one, so the trail is never
    // empty.
    segment_.from = startOf(arena);
    corners_.push_back(segment_.from);
}

MotionModel::Mode MotionModel::modeAfter(std::uint8_t code) const
{
    // Connect only leaves Off, Computer only leaves Autonomous, Autonomous is ignored while Off,
    // and Disconnect always gives Off; any other code keeps the mode.
    switch (code) {
    case CodeConnect:
        return mode_ == Mode::Off ? Mode::Commanded : mode_;
    case CodeComputer:
        return mode_ == Mode::Autonomous ? Mode::Commanded : mode_;
    case CodeAutonomous:
        return mode_ == Mode::Off ? Mode::Off : Mode::Autonomous;
    case CodeDisconnect:
        return Mode::Off;
    default:
        return mode_;
    }
}

void MotionModel::apply(std::uint8_t code, Seconds at)
{
    // Non-command bytes are dropped before they can move latest_ or the latch.
    if (!isCommandCode(code))
        return;
    latest_ = std::max(at, latest_);
    // A repeat of the latched byte changes nothing, since the port holds the same byte.
    if (latched_ == code)
        return;
    // The pose under the old segment is taken before anything changes; the new segment starts from
    // it.
    const Pose now = this->at(latest_);
    latched_ = code;
    latchedSince_ = latest_;
    // The latch is updated even when a wandering base ignores the byte, so the pose reports what
    // the port holds.
    const Mode next = modeAfter(code);
    // Its own master, a wandering base goes on as it was whatever it is told
    // until it is taken back or disconnected.
    if (next == Mode::Autonomous && mode_ == Mode::Autonomous)
        return;
    // Bounces and end point of the finished stretch; a point equal to the last kept corner is
    // skipped, so a still stretch adds nothing twice.
    for (const Point &corner : cornersSince(latest_ - segment_.start, trailLength))
        if (corner != corners_.back())
            keepCorner(corner);
    mode_ = next;
    // Kept so that a still segment, with zero velocity, still reports the last direction.
    heading_ = now.heading;
    segment_ = segmentFor(next, code, now);
    // segmentFor leaves start and distanceBefore at their defaults; they are set here.
    segment_.start = latest_;
    segment_.distanceBefore = now.distance;
}

MotionModel::Segment MotionModel::segmentFor(Mode mode, std::uint8_t code, const Pose &from) const
{
    if (mode == Mode::Autonomous)
        return wander(from);
    // Moves act only in Commanded mode; in Off a move code gives a still segment.
    if (const MoveCase *move = moveFor(code); move && mode == Mode::Commanded) {
        Segment segment = straight(move->direction, from);
        segment.ahead = move->stopsAt;
        return segment;
    }
    Segment still;
    still.from = from.position;
    return still;
}

MotionModel::Segment MotionModel::straight(Point direction, const Pose &from) const
{
    const Point p = from.position;
    // Distance from the centre to the limit ahead: moving right from x 2.0 in a 4 m room leaves
    // 1.8 m, which lasts 1.8 / 0.3 = 6 s.
    const double room = direction.x < 0   ? p.x - reach_.left
                        : direction.x > 0 ? reach_.right - p.x
                        : direction.y < 0 ? p.y - reach_.top
                                          : reach_.bottom - p.y;
    Segment segment;
    segment.from = p;
    segment.velocity = {direction.x * arena_.speed, direction.y * arena_.speed};
    // A base already past its limit gets zero duration, not a negative one.
    segment.lasts = Seconds(std::max(0.0, room) / arena_.speed);
    return segment;
}

MotionModel::Segment MotionModel::wander(const Pose &from) const
{
    const double c = std::cos(wanderTurnRadians);
    const double s = std::sin(wanderTurnRadians);
    const Point h = from.heading;
    Segment segment;
    segment.from = from.position;
    // The heading turned by wanderTurnRadians, clockwise on screen since y points down: from (0,
    // -1) the velocity is (0.5, -0.866) times the speed.
    segment.velocity = {(h.x * c - h.y * s) * arena_.speed, (h.x * s + h.y * c) * arena_.speed};
    segment.lasts = forEver;
    segment.wanders = true;
    return segment;
}

Point MotionModel::positionAt(Seconds dt) const
{
    // Time past lasts is capped, so a straight move stays at its wall.
    const double t = std::min(dt, segment_.lasts).count();
    const Point unfolded{segment_.from.x + segment_.velocity.x * t, segment_.from.y + segment_.velocity.y * t};
    if (!segment_.wanders)
        return unfolded;
    // Each axis is folded on its own, which mirrors the motion at each wall.
    return {fold(unfolded.x, reach_.left, reach_.right), fold(unfolded.y, reach_.top, reach_.bottom)};
}

Point MotionModel::headingAt(Seconds dt, Point last) const
{
    const Point v = segment_.velocity;
    // A still segment keeps the heading it started with.
    if (v.x == 0 && v.y == 0)
        return last;
    if (!segment_.wanders)
        return unit(v);
    const double t = dt.count();
    // Each component flips sign while its axis runs back.
    return unit({v.x * foldedSign(segment_.from.x + v.x * t, reach_.left, reach_.right),
                 v.y * foldedSign(segment_.from.y + v.y * t, reach_.top, reach_.bottom)});
}

Pose MotionModel::at(Seconds at) const
{
    // Times before the segment's start count as its start.
    const Seconds dt = std::max(at, segment_.start) - segment_.start;
    const bool moves = segment_.velocity.x != 0 || segment_.velocity.y != 0;
    Pose pose;
    pose.position = positionAt(dt);
    pose.heading = headingAt(dt, heading_);
    pose.code = latched_;
    pose.latchedSince = latchedSince_;
    // Speed times time moved, so a wander's distance grows for ever along its bounces.
    pose.distance = segment_.distanceBefore + (moves ? arena_.speed * std::min(dt, segment_.lasts).count() : 0);
    switch (mode_) {
    case Mode::Off:
        pose.state = BaseState::Disconnected;
        break;
    case Mode::Autonomous:
        pose.state = BaseState::Wandering;
        break;
    case Mode::Commanded:
        // Against the moment nextChange names, not the time since the start:
        // (start + lasts) - start may fall short of lasts by a rounding.
        pose.state = !moves                                                            ? BaseState::Stopped
                     : std::max(at, segment_.start) >= segment_.start + segment_.lasts ? BaseState::Wall
                                                                                       : BaseState::Moving;
        break;
    }
    if (pose.state == BaseState::Wall)
        pose.wall = segment_.ahead;
    return pose;
}

std::optional<Seconds> MotionModel::nextChange() const
{
    // Only a commanded straight move has a change ahead; still segments and wanders have none.
    if (mode_ != Mode::Commanded || segment_.ahead == Wall::None)
        return std::nullopt;
    return segment_.start + segment_.lasts;
}

// The bounces of the current stretch up to dt, the last `most` of them, and
// where it is at dt.
std::vector<Point> MotionModel::cornersSince(Seconds dt, std::size_t most) const
{
    std::vector<double> bounces;
    // Only a wander has bounces; other stretches give just the end point.
    if (segment_.wanders) {
        const Point from = segment_.from;
        const Point v = segment_.velocity;
        addBounces(from.x, v.x, reach_.left, reach_.right, dt.count(), most, bounces);
        addBounces(from.y, v.y, reach_.top, reach_.bottom, dt.count(), most, bounces);
        // Both axes' crossings are merged in time order, then only the last `most` are kept.
        std::sort(bounces.begin(), bounces.end());
        if (bounces.size() > most)
            bounces.erase(bounces.begin(), bounces.end() - std::ptrdiff_t(most));
    }
    std::vector<Point> points;
    for (double t : bounces)
        points.push_back(positionAt(Seconds(t)));
    points.push_back(positionAt(dt));
    return points;
}

std::vector<Point> MotionModel::trail(Seconds at) const
{
    // trailLength - 1 bounces leave room for the end point, so latest holds at most trailLength
    // points and the subtraction below cannot wrap.
    const std::vector<Point> latest = cornersSince(std::max(at, segment_.start) - segment_.start, trailLength - 1);
    // Older corners fill whatever room latest leaves, up to trailLength in all.
    const std::size_t kept = std::min(corners_.size(), trailLength - latest.size());
    std::vector<Point> points(corners_.end() - std::ptrdiff_t(kept), corners_.end());
    for (const Point &p : latest)
        if (points.empty() || p != points.back())
            points.push_back(p);
    return points;
}

void MotionModel::keepCorner(Point corner)
{
    corners_.push_back(corner);
    // Keeps at most trailLength corners by dropping the oldest.
    if (corners_.size() > trailLength)
        corners_.pop_front();
}

Pose simulate(const ArenaSettings &arena, std::span<const TimedCode> codes, Seconds at)
{
    // A fresh model on each call, so the result depends only on the arguments.
    MotionModel model(arena);
    for (const TimedCode &code : codes)
        if (code.at <= at)
            model.apply(code.code, code.at);
    return model.at(at);
}

} // namespace sim
