/*
 * Tests the simulated base. simulate replays timed codes in a room set by ArenaSettings and
 * returns the pose at a given moment, while MotionModel does the same step by step through apply,
 * at, nextChange and trail. The table covers the cases its rows name: obeying only after a
 * connect, straight moves at the room's speed, walls, wandering with turns at the walls, and a
 * code stamped before the one ahead of it. Further tests check the latched code and its start, the
 * moment a move meets its wall, that speed and room come from the settings, and the trail of
 * corners, capped at trailLength.
 */
#include "sim/MotionModel.h"
#include "tests/support/RowName.h"

#include <gtest/gtest.h>

#include <vector>

using namespace sim;

namespace {

const ArenaSettings room; // 4 x 3 m, 0.3 m/s
// The bounds of the base's centre: the trail test takes them as 3.6 x 2.6 m in this 4 x 3 m room.
const Reach reach = reachOf(room);
// The rows show the start lying on the bottom bound: a down move from it reads Wall at once, with
// no distance.
const Point start = startOf(room);
// The base's centre may be off by this much: the rounding of the arithmetic, nothing more.
constexpr double exact = 1e-9;

// One table row: the timed codes, the moment in seconds at which the pose is taken, and the
// position, state and total distance expected then.
struct MotionCase : NamedRow {
    std::vector<TimedCode> codes;
    double at;
    Point position;
    BaseState state;
    double distance;
};

// Builds a timed code at a time in seconds; the value comes first, as the rows read.
TimedCode code(std::uint8_t value, double at) { return {Seconds(at), value}; }

// Wandering sets off 30 degrees clockwise from where the base faced; at
// power-on it faces up.
const Point wanderVelocity{0.3 * 0.5, -0.3 * 0.8660254037844386};
// Up is negative y, as the up row's start.y - 0.6 shows, so a heading 30 degrees clockwise from up
// is (0.3 sin 30°, -0.3 cos 30°) = (0.15, -0.26) m/s. This holds only until the first wall.
Point wandered(double seconds) { return {start.x + wanderVelocity.x * seconds, start.y + wanderVelocity.y * seconds}; }

// clang-format off
const MotionCase motionCases[] = {
    {{"no move obeyed before a connect"}, {code(7, 0)}, 2, start, BaseState::Disconnected, 0},
    {{"powered on and connected stands still"}, {code(0, 0), code(1, 0.5)}, 2, start, BaseState::Stopped, 0},
    {{"left for one second then stop"}, {code(1, 0), code(7, 1), code(9, 2)}, 3,
     {start.x - 0.3, start.y}, BaseState::Stopped, 0.3},
    {{"half-way through a move"}, {code(1, 0), code(7, 1)}, 1.5, {start.x - 0.15, start.y}, BaseState::Moving, 0.15},
    {{"up moves towards the top of the screen"}, {code(1, 0), code(5, 0)}, 2,
     {start.x, start.y - 0.6}, BaseState::Moving, 0.6},
    {{"down from the bottom wall stays against it"}, {code(1, 0), code(6, 0)}, 1, start, BaseState::Wall, 0},
    {{"right drives on to the wall and stops there"}, {code(1, 0), code(8, 0)}, 10,
     {reach.right, start.y}, BaseState::Wall, reach.right - start.x},
    {{"repeats of the latched byte change nothing"}, {code(1, 0), code(7, 1), code(7, 1.5), code(7, 1.9), code(9, 2)}, 3,
     {start.x - 0.3, start.y}, BaseState::Stopped, 0.3},
    {{"right then left comes back"}, {code(1, 0), code(8, 0), code(7, 1)}, 2, start, BaseState::Moving, 0.6},
    {{"a disconnect stops, and moves are not obeyed after it"}, {code(1, 0), code(7, 0), code(4, 1), code(7, 2)}, 3,
     {start.x - 0.3, start.y}, BaseState::Disconnected, 0.3},
    {{"connected again it obeys again"}, {code(1, 0), code(7, 0), code(4, 1), code(1, 2), code(8, 2)}, 3,
     {start.x, start.y}, BaseState::Moving, 0.6},
    {{"the start-up code stops a move"}, {code(1, 0), code(7, 0), code(0, 1)}, 2,
     {start.x - 0.3, start.y}, BaseState::Stopped, 0.3},
    {{"autonomous mode is not taken before a connect"}, {code(3, 0)}, 1, start, BaseState::Disconnected, 0},
    {{"autonomous mode wanders off at an angle"}, {code(1, 0), code(3, 0)}, 1, wandered(1), BaseState::Wandering, 0.3},
    {{"a wandering base turns at the walls"}, {code(1, 0), code(3, 0)}, 20,
     {2.6, 2.7600868489361403}, BaseState::Wandering, 6},
    {{"a wandering base ignores moves and stops until commanded again"},
     {code(1, 0), code(3, 0), code(7, 1), code(9, 1.5), code(3, 1.8), code(2, 2)}, 5,
     wandered(2), BaseState::Stopped, 0.6},
    {{"a disconnect ends a wander"}, {code(1, 0), code(3, 0), code(4, 1)}, 3, wandered(1), BaseState::Disconnected, 0.3},
    {{"commanded after a wander it moves straight from there"}, {code(1, 0), code(3, 0), code(2, 1), code(8, 1)}, 2,
     {wandered(1).x + 0.3, wandered(1).y}, BaseState::Moving, 0.6},
    {{"a byte stamped before the one before it counts as coming with it"}, {code(1, 0), code(7, 1), code(9, 0.5)}, 2,
     start, BaseState::Stopped, 0},
};
// clang-format on

class Motion : public testing::TestWithParam<MotionCase> {};

TEST_P(Motion, GivesThePositionTheTimedCodesLeave)
{
    const MotionCase &row = GetParam();
    const Pose pose = simulate(room, row.codes, Seconds(row.at));
    EXPECT_NEAR(pose.position.x, row.position.x, exact);
    EXPECT_NEAR(pose.position.y, row.position.y, exact);
    // Comparing the state words makes a failure print the states' names rather than their numbers.
    EXPECT_STREQ(stateWord(pose.state), stateWord(row.state));
    EXPECT_NEAR(pose.distance, row.distance, exact);
}

// rowName gives each instance the name of its row.
INSTANTIATE_TEST_SUITE_P(Rows, Motion, testing::ValuesIn(motionCases), rowName<MotionCase>);

TEST(Motion, TellsTheLatchedCodeSinceItReplacedAnotherAndTheWallMet)
{
    // The repeats at 1.5 s and 9 s leave latchedSince at 1 s, the time the 7 replaced the connect.
    // By 20 s the base is against the left wall, heading (-1, 0).
    const std::vector<TimedCode> codes = {code(1, 0), code(7, 1), code(7, 1.5), code(7, 9)};
    const Pose pose = simulate(room, codes, Seconds(20));
    EXPECT_EQ(pose.code, std::uint8_t(7));
    EXPECT_DOUBLE_EQ(pose.latchedSince.count(), 1);
    EXPECT_EQ(pose.wall, Wall::Left);
    EXPECT_EQ(pose.heading, (Point{-1, 0}));
    // With no codes at all there is no latched code.
    EXPECT_FALSE(simulate(room, {}, Seconds(1)).code);
}

TEST(Motion, NamesTheMomentAMoveMeetsItsWall)
{
    MotionModel model(room);
    model.apply(1, Seconds(0));
    // A connected base standing still has no change ahead.
    EXPECT_FALSE(model.nextChange());
    model.apply(7, Seconds(1));
    ASSERT_TRUE(model.nextChange());
    // The wall is met after the distance to the left bound at the room's speed, counted from the
    // move's start at 1 s; 1 ms earlier the base is still Moving.
    EXPECT_NEAR(model.nextChange()->count(), 1 + (start.x - reach.left) / room.speed, exact);
    EXPECT_EQ(model.at(*model.nextChange() - Seconds(0.001)).state, BaseState::Moving);
}

// Whatever the moment the move began, the base is against the wall at the
// very moment named: the pose file's wall line is written for that moment.
TEST(Motion, IsAgainstTheWallAtTheMomentItNames)
{
    // A thousand move starts 13.7 ms apart give many roundings of the moment; at the named moment
    // itself the state must already be Wall, never Moving.
    for (int i = 0; i < 1000; ++i) {
        MotionModel model(room);
        model.apply(1, Seconds(0));
        model.apply(7, Seconds(0.1 + i * 0.0137));
        ASSERT_EQ(model.at(*model.nextChange()).state, BaseState::Wall) << "move begun at " << 0.1 + i * 0.0137;
    }
}

TEST(Motion, SpeedAndRoomAreSettings)
{
    ArenaSettings small;
    small.width = 2;
    small.height = 1;
    small.speed = 1;
    small.start = Point{1, 0.5};
    // At 1 m/s from x = 1, half a second to the right gives 1.5, and by 1 s the base has met a
    // wall in the 2 m wide room.
    const Pose pose = simulate(small, {{code(1, 0), code(8, 0)}}, Seconds(0.5));
    EXPECT_NEAR(pose.position.x, 1.5, exact);
    EXPECT_EQ(simulate(small, {{code(1, 0), code(8, 0)}}, Seconds(1)).state, BaseState::Wall);
}

TEST(Trail, HasACornerAtEveryTurnAndEndsWhereTheBaseIs)
{
    MotionModel model(room);
    // The left move turns at 1 s, and the repeat of the up code at 1.5 s makes no corner. So the
    // trail is the start, the turn 0.3 m left, and the stop 0.3 m up, where the base still is at 3
    // s.
    for (const TimedCode &c : {code(1, 0), code(7, 0), code(5, 1), code(5, 1.5), code(9, 2)})
        model.apply(c.code, c.at);
    const std::vector<Point> trail = model.trail(Seconds(3));
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail[0], start);
    EXPECT_NEAR(trail[1].x, start.x - 0.3, exact);
    EXPECT_NEAR(trail[2].y, start.y - 0.3, exact);
}

TEST(Trail, OfAWanderHasItsBouncesOnTheWalls)
{
    MotionModel model(room);
    model.apply(1, Seconds(0));
    model.apply(3, Seconds(0));
    const std::vector<Point> trail = model.trail(Seconds(60));
    // 18 m driven in a 3.6 x 2.6 m reach: bounces on every side.
    ASSERT_GE(trail.size(), 6u);
    // Every corner except the start and the current position must lie on a bound of the reach, to
    // within 1e-6 m.
    for (std::size_t i = 1; i + 1 < trail.size(); ++i) {
        const Point p = trail[i];
        const bool onWall = std::abs(p.x - reach.left) < 1e-6 || std::abs(p.x - reach.right) < 1e-6
                            || std::abs(p.y - reach.top) < 1e-6 || std::abs(p.y - reach.bottom) < 1e-6;
        EXPECT_TRUE(onWall) << "corner " << i << " at " << p.x << ", " << p.y;
    }
    EXPECT_EQ(trail.back(), model.at(Seconds(60)).position);
}

TEST(Trail, KeepsOnlyTheLatestCorners)
{
    MotionModel model(room);
    model.apply(1, Seconds(0));
    // Alternating left and right every 0.1 s makes about 5000 corners, far more than trailLength;
    // the trail keeps the latest, and its last point is still the current position.
    for (int i = 0; i < 5000; ++i)
        model.apply(i % 2 ? 7 : 8, Seconds(i * 0.1));
    const std::vector<Point> trail = model.trail(Seconds(600));
    EXPECT_EQ(trail.size(), MotionModel::trailLength);
    EXPECT_EQ(trail.back(), model.at(Seconds(600)).position);
}

} // namespace
