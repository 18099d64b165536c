/*
 * Runs the built simulator as a separate process. Each row of a table of bad command lines is run
 * with no display, and must give exit status 2 and a first error line naming the fault; help,
 * version and the no-display message are checked too. LiveSim feeds the simulator orders through a
 * FIFO, as a station would, and checks timing, positions and messages in its pose file and error
 * output. The replay tests write a journal of port records and run the simulator on it ten times
 * faster, with poses on standard output, then check where and when the base stops.
 */
#include "ProjectVersion.h"
#include "tests/sim/SimProcess.h"
#include "tests/support/RowName.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row: the arguments to pass and the text expected in the first line of the error output; the
// first braced field of each row below fills the NamedRow base.
struct BadCommandLine : NamedRow {
    QStringList arguments;
    const char *says;
};

// clang-format off
const BadCommandLine badCommandLines[] = {
    {{"an unknown option"},             {"--bogus"},                     "Unknown option 'bogus'."},
    {{"a speed of zero"},               {"--speed", "0"},                "bad --speed '0'"},
    {{"a room smaller than the base"},  {"--arena", "0.3x3"},            "bad --arena '0.3x3'"},
    {{"a room that is no size"},        {"--arena", "4"},                "bad --arena '4'"},
    {{"a start outside the room"},      {"--start", "5,1"},              "bad --start '5,1'"},
    {{"a start that is no point"},      {"--start", "1;1"},              "bad --start '1;1'"},
    {{"two inputs"},                    {"a", "b"},                      "unexpected argument 'b'"},
    {{"a speed-up with no replay"},     {"--speed-up", "2"},             "--speed-up goes with --replay"},
    {{"a speed-up of zero"},            {"--replay", "j", "--speed-up", "0"}, "bad --speed-up '0'"},
    {{"a replay and an input"},         {"--replay", "j", "in"},         "--replay reads its journal, not INPUT 'in'"},
    {{"an input that is not there"},    {"/nonexistent/in"},             "cannot read /nonexistent/in: No such file"},
    {{"a journal that is not there"},   {"--replay", "/nonexistent/j"},  "cannot read the journal /nonexistent/j"},
    {{"a pose file it cannot write"},   {"--pose", "/nonexistent/p", "/dev/null"}, "cannot write the pose file"},
};
// clang-format on

// The simulator as started where no display takes a window.
void withoutDisplay(QProcess &process)
{
    // Removes both display variables and asks for the xcb platform, so no window can be opened.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
}

class SimCommandLine : public testing::TestWithParam<BadCommandLine> {};

// Before any window: with no display to open one, the reason is still the command line's.
TEST_P(SimCommandLine, EndsWithStatusTwoAndOneClearLineBeforeAnyWindow)
{
    // With no display, arguments checked after the window would fail on the window first; status 2
    // with the argument's own message shows that the command line is read before.
    QProcess process;
    withoutDisplay(process);
    process.start(QStringLiteral(BASESTATION_SIM_PROGRAM), GetParam().arguments);
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2) << err.toStdString();
    EXPECT_TRUE(err.startsWith(QStringLiteral("basestation-sim: "))) << err.toStdString();
    // Only the first line of the error output is matched, so that line alone must name the fault.
    EXPECT_TRUE(err.section('\n', 0, 0).contains(QString::fromLatin1(GetParam().says))) << err.toStdString();
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SimCommandLine, testing::ValuesIn(badCommandLines), rowName<BadCommandLine>);

TEST(SimProgram, PrintsItsHelpAndVersion)
{
    const SimRun help = runSim({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // The space in "--speed " tells that option apart from --speed-up, which contains --speed but
    // not --speed followed by a space.
    for (const char *option : {"--pose", "--speed ", "--arena", "--start", "--replay", "--speed-up", "--version"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
    const SimRun version = runSim({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("basestation-sim %1\n").arg(QLatin1String(projectVersion)));
}

TEST(SimProgram, WithNoDisplaySaysSoInOneLine)
{
    QProcess process;
    withoutDisplay(process);
    // /dev/null is a readable input, so the missing display is the only fault.
    process.start(QStringLiteral(BASESTATION_SIM_PROGRAM), {QStringLiteral("/dev/null")});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    // Its own line alone: none of Qt's advice before it.
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(err.startsWith(QStringLiteral("basestation-sim: cannot open the window: no usable display")))
        << err.toStdString();
    // One newline in all: the message is the only line.
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
}

// The simulator on a FIFO, as a station with --port trace:FIFO feeds it.
class LiveSim : public testing::Test {
protected:
    // Makes the FIFO, starts the simulator reading it offscreen at 1 m/s, and waits up to ten
    // seconds for its first pose line.
    void SetUp() override
    {
        fifo_ = dir_.filePath("port");
        pose_ = dir_.filePath("pose");
        ASSERT_EQ(::mkfifo(fifo_.toLocal8Bit().constData(), 0600), 0);
        sim_.start(QStringLiteral(BASESTATION_SIM_PROGRAM),
                   {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--speed"),
                    QStringLiteral("1"), QStringLiteral("--pose"), pose_, fifo_});
        ASSERT_TRUE(sim_.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !poseFile(pose_).empty(); }, 10000));
    }
    void TearDown() override
    {
        sim_.kill();
        sim_.waitForFinished();
    }
    // With O_NONBLOCK the open fails at once, instead of blocking, when no reader has the FIFO
    // open.
    int openStation() { return ::open(fifo_.toLocal8Bit().constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }
    void send(int station, std::uint8_t byte) { ASSERT_EQ(::write(station, &byte, 1), 1); }
    // readAllStandardError drains what it returns, so the text is kept in err_ and each call
    // returns all the output so far.
    QString err()
    {
        err_ += QString::fromLocal8Bit(sim_.readAllStandardError());
        return err_;
    }

    QTemporaryDir dir_;
    QString fifo_;
    QString pose_;
    QString err_;
    QProcess sim_;
};

// Returns the first line with CODE and STATE, as a pointer into LINES, or null if there is none.
const PoseLine *lineWith(const std::vector<PoseLine> &lines, const QString &code, const QString &state)
{
    for (const PoseLine &line : lines)
        if (line.code == code && line.state == state)
            return &line;
    return nullptr;
}

TEST_F(LiveSim, DrivesByTheClockAndOutlivesItsStation)
{
    const int station = openStation();
    ASSERT_GE(station, 0);
    send(station, 1);
    send(station, 7);
    // The base moves for at least 300 ms between the 7 and the 9.
    QTest::qWait(300);
    send(station, 9);
    // 65 is not an order the simulator takes: it only reports it as ignored.
    send(station, 65);
    ::close(station);
    ASSERT_TRUE(awaitPose(pose_, "9", "stopped"));
    // Closing the write end is the station leaving, which the simulator reports on its error
    // output.
    ASSERT_TRUE(QTest::qWaitFor([&] { return err().contains(QStringLiteral("station partie")); }, 10000))
        << err_.toStdString();

    const std::vector<PoseLine> lines = poseFile(pose_);
    const PoseLine *left = lineWith(lines, "7", "moving");
    const PoseLine *stop = lineWith(lines, "9", "stopped");
    ASSERT_TRUE(left && stop);
    // The 9 came 300 ms after the 7 at least, and stopped the base where the
    // time between them had taken it, at 1 m/s. Each byte is stamped when
    // the reader wakes for it, which a loaded machine may delay by some
    // milliseconds, the 7 more than the 9.
    const double wakeLatency = 0.02;
    EXPECT_GE(stop->time - left->time, 0.3 - wakeLatency);
    // At 1 m/s the distance equals the time, so 0.305 s between the two lines must mean 0.305 m to
    // the left, within 1.5 mm.
    EXPECT_NEAR(left->x - stop->x, stop->time - left->time, 0.0015);
    // Beyond the order's own line, at least one more moving line must come from a tick while the
    // base moves.
    EXPECT_GE(std::count_if(lines.begin(), lines.end(), [](const PoseLine &l) { return l.state == "moving"; }), 2)
        << "no line while moving";
    EXPECT_TRUE(err().contains(QStringLiteral("octet 65 ignoré")));
    EXPECT_EQ(sim_.state(), QProcess::Running);

    // The next station finds the base where the last one left it.
    const int next = openStation();
    ASSERT_GE(next, 0);
    send(next, 8);
    EXPECT_TRUE(awaitPose(pose_, "8", "moving"));
    ::close(next);
}

TEST_F(LiveSim, KeepsTheLastOrderWhenItsStationGoesMidMove)
{
    const int station = openStation();
    ASSERT_GE(station, 0);
    send(station, 1);
    send(station, 8);
    ::close(station);
    // 1.8 m to the right wall at 1 m/s.
    EXPECT_TRUE(awaitPose(pose_, "8", "wall"));
    const std::vector<PoseLine> lines = poseFile(pose_);
    const PoseLine *wall = lineWith(lines, "8", "wall");
    ASSERT_TRUE(wall);
    // The start at x 2 plus the 1.8 m travelled gives 3.8.
    EXPECT_NEAR(wall->x, 3.8, 0.0015);
    EXPECT_NEAR(wall->time - lineWith(lines, "8", "moving")->time, 1.8, 0.0015);
    // Its line on standard error is a write of its own, which may come after the pose line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return err().contains(QStringLiteral("contre le mur de droite")); }, 10000))
        << err_.toStdString();
}

// Builds one journal line for a port record with MONO_MS, CODE and RESULT; the test below shows
// that a refused record is not played.
QString journalLine(int monoMs, int code, const char *result = "written")
{
    return QStringLiteral(R"({"kind":"port","time":"2026-12-17T06:47:47.000+01:00","mono_ms":%1,"code":%2,)"
                          R"("order":"?","cause":"button","result":"%3"})")
               .arg(monoMs)
               .arg(code)
               .arg(QLatin1String(result))
           + '\n';
}

// Writes the journal to a temporary file and replays it offscreen ten times faster, with --pose -
// sending the poses to standard output; MORE adds arguments.
SimRun replay(const QString &journal, const QStringList &more = {})
{
    QTemporaryDir dir;
    const QString path = dir.filePath("journal");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(journal.toUtf8());
    file.close();
    return runSim(QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--replay"),
                              path, QStringLiteral("--speed-up"), QStringLiteral("10"), QStringLiteral("--pose"),
                              QStringLiteral("-")}
                  + more);
}

TEST(Replay, PlaysTheJournalsOrdersAtTheirTimesAndEndsOffscreen)
{
    // Session time counts from the first record: the 7 at 52000 ms comes at 2 s, and the played 9
    // at 54000 ms at 4 s.
    const SimRun run = replay(journalLine(50'000, 0) + journalLine(51'000, 1) + journalLine(52'000, 7)
                              + journalLine(53'000, 9, "refused") + journalLine(54'000, 9));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<PoseLine> lines = poseLines(run.out);
    const PoseLine *left = lineWith(lines, "7", "moving");
    const PoseLine *stop = lineWith(lines, "9", "stopped");
    ASSERT_TRUE(left && stop) << run.out.toStdString();
    // Session times, played ten times faster: the refused stop never reached the base.
    EXPECT_DOUBLE_EQ(left->time, 2);
    EXPECT_DOUBLE_EQ(stop->time, 4);
    // With no --speed the base moves at 0.3 m/s, so 2 s to the left from x 2 gives 1.4.
    EXPECT_NEAR(stop->x, 2 - 0.3 * 2, 0.0015);
    EXPECT_EQ(lines.back().state, "stopped");
    // Four orders played: 0, 1, 7 and the written 9, not the refused one.
    EXPECT_TRUE(run.err.contains(QStringLiteral("rejeu terminé : 4 ordres joués")));
}

TEST(Replay, OfAStationThatEndedMidMoveEndsAgainstTheWall)
{
    // The journal ends with the base moving at 1 s, and the replay runs on until the base meets
    // the wall.
    const SimRun run = replay(journalLine(0, 1) + journalLine(1'000, 7));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::vector<PoseLine> lines = poseLines(run.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().state, "wall");
    EXPECT_NEAR(lines.back().x, 0.2, 0.0015);
    // From x 2 to 0.2 at 0.3 m/s takes 6 s after the 7 at 1 s, so the wall line comes at 7 s.
    EXPECT_NEAR(lines.back().time, 1 + 1.8 / 0.3, 0.0015);
}

} // namespace
