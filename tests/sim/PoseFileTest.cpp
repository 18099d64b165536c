/*
 * Drives a SimulatedBase through hand-picked times and checks the pose file its PoseLog writes,
 * line by line, along with the walls passed to the callback. Each line holds the time, x, y, the
 * last code (a dash before any) and the state. Orders and state changes write a line at their own
 * time, a repeated code or a tick while standing writes none, and a tick while moving writes one.
 * Two further cases check that PoseLog::open throws for a path it cannot write, and that a log on
 * a full device still lets the base move.
 */
#include "sim/PoseLog.h"
#include "sim/SimulatedBase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sim;

namespace {

// Reads the file back as its non-empty lines, so the trailing newline adds no empty entry; if the
// file cannot be opened the test fails and the list is empty.
std::vector<std::string> linesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::string> lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

TEST(PoseFile, HasALineAtEachChangeAtItsOwnTimeAndOneAtEachTickWhileMoving)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pose");
    std::vector<Wall> walls;
    {
        // The block ends the base and the log before the file is read back below.
        PoseLog log = PoseLog::open(path.toStdString());
        SimulatedBase base(ArenaSettings{}, &log, [&walls](Wall wall) { walls.push_back(wall); });
        base.begin();
        // The second 1 repeats the first and writes no line; the tick at 0.7 finds the base
        // standing and writes none either.
        base.apply(1, Seconds(0.5));
        base.apply(1, Seconds(0.6));
        base.tick(Seconds(0.7));
        base.apply(7, Seconds(1));
        // From x 2.000 at 1 s, this tick finds 1.700: 0.3 m in one second, so the default speed is
        // 0.3 m/s and the left wall at 0.200 is met at 1 + 1.8 / 0.3 = 7 s.
        base.tick(Seconds(2));
        // The wall is met at 7 s, between two ticks: its line comes first, at its own time.
        base.tick(Seconds(7.05));
        // Against the wall the base no longer moves, so this tick adds no line.
        base.tick(Seconds(7.15));
        base.apply(8, Seconds(8));
        // Code 8 takes it 0.3 m away from the wall by 9 s, where 9 stops it at 0.500.
        base.apply(9, Seconds(9));
    }
    EXPECT_EQ(linesOf(path), (std::vector<std::string>{
                                 "0.000 2.000 2.812 - disconnected",
                                 "0.500 2.000 2.812 1 stopped",
                                 "1.000 2.000 2.812 7 moving",
                                 "2.000 1.700 2.812 7 moving",
                                 "7.000 0.200 2.812 7 wall",
                                 "8.000 0.200 2.812 8 moving",
                                 "9.000 0.500 2.812 9 stopped",
                             }));
    // One wall met, reported once.
    EXPECT_EQ(walls, std::vector<Wall>{Wall::Left});
}

TEST(PoseFile, ThatCannotBeWrittenIsRefusedAtOnce)
{
    // The path is checked when the log is opened, not at its first write.
    EXPECT_THROW(PoseLog::open("/nonexistent/folder/pose"), std::runtime_error);
}

TEST(PoseFile, ThatStopsTakingLinesLeavesTheBaseGoing)
{
    // Every write to /dev/full fails for lack of space.
    PoseLog log = PoseLog::open("/dev/full");
    SimulatedBase base(ArenaSettings{}, &log, {});
    base.apply(1, Seconds(0));
    base.apply(7, Seconds(0));
    // The failing log does not keep code 7 from setting the base moving.
    EXPECT_EQ(base.sample(Seconds(1)).pose.state, BaseState::Moving);
}

} // namespace
