/*
 * Checks how the station finds and starts the simulator behind a port named sim. findSimulator is
 * tried against throwaway scripts in a temporary tree, and openPort with BASESTATION_SIM set
 * through SimulatorNamed, both on a file that cannot run and, through the built station program,
 * with arguments the simulator refuses. The SimPortRun fixture opens a real simulator offscreen
 * and, through /proc, checks its session and descriptors. It also checks that the simulator keeps
 * running once the port is dropped, and that writes fail at once when it stops reading or dies.
 */
#include "sim/SimPort.h"
#include "app/PortSpec.h"
#include "base/PortBackend.h"
#include "tests/sim/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ten seconds for a process to end or a pose line to appear.
constexpr int patienceMs = 10000;

// Writes TEXT to PATH and makes it executable; the default is a bare interpreter line, which the
// lookup test below takes as a program.
void makeProgram(const std::string &path, const std::string &text = "#!/bin/sh\n")
{
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

// Returns the message of the PortOpenError findSimulator throws for NAMED, or an empty string when
// nothing is thrown.
std::string findError(const char *named)
{
    try {
        findSimulator(named, "/nonexistent", "");
    } catch (const PortOpenError &error) {
        return error.what();
    }
    return {};
}

TEST(FindSimulator, TakesTheNamedOneThenTheOneBesideTheStationThenTheFirstOnPath)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    for (const char *folder : {"/named", "/own", "/path1", "/path2", "/empty"})
        ASSERT_EQ(::mkdir((root + folder).c_str(), 0755), 0);
    makeProgram(root + "/named/sim");
    makeProgram(root + "/own/basestation-sim");
    makeProgram(root + "/path1/basestation-sim");
    makeProgram(root + "/path2/basestation-sim");
    // The list puts a folder with no simulator first, so the lookup must skip it and take path1's
    // program, not path2's.
    const std::string path = root + "/empty:" + root + "/path1:" + root + "/path2";

    // A named program wins even though it is not called basestation-sim.
    EXPECT_EQ(findSimulator((root + "/named/sim").c_str(), root + "/own", path.c_str()), root + "/named/sim");
    // An empty name counts as none, as does a null one below.
    EXPECT_EQ(findSimulator("", root + "/own", path.c_str()), root + "/own/basestation-sim");
    EXPECT_EQ(findSimulator(nullptr, root + "/empty", path.c_str()), root + "/path1/basestation-sim");
    // Finding nothing anywhere gives an empty string, not an error; a null PATH does the same.
    EXPECT_EQ(findSimulator(nullptr, root + "/empty", (root + "/empty").c_str()), "");
    EXPECT_EQ(findSimulator(nullptr, root + "/empty", nullptr), "");
}

TEST(FindSimulator, RefusesANamedProgramThatCannotBeRun)
{
    EXPECT_EQ(findError("/nonexistent/sim"),
              "BASESTATION_SIM names /nonexistent/sim, which cannot be run: No such file or directory");
}

// BASESTATION_SIM set for the time of one test.
class SimulatorNamed {
public:
    // Sets the variable, overwriting any value; the destructor unsets it.
    explicit SimulatorNamed(const std::string &program) { ::setenv("BASESTATION_SIM", program.c_str(), 1); }
    ~SimulatorNamed() { ::unsetenv("BASESTATION_SIM"); }
};

// Same as findError, for openPort with a whole port spec.
std::string openError(const std::string &port)
{
    try {
        openPort(port);
    } catch (const PortOpenError &error) {
        return error.what();
    }
    return {};
}

TEST(SimPortStart, ThatFailsIsAPortThatCannotBeOpened)
{
    QTemporaryDir dir;
    const std::string notAProgram = dir.filePath("sim").toStdString();
    // With no #! line the kernel refuses to run the file, so starting it fails with ENOEXEC's
    // message.
    makeProgram(notAProgram, "no interpreter line\n");
    const SimulatorNamed named(notAProgram);
    EXPECT_EQ(openError("sim"), "cannot start " + notAProgram + ": Exec format error");
}

// A simulator that refuses its arguments, or cannot show its window, ends
// the station as any port that cannot be opened does: status 2, the
// simulator's own line, then the station's.
TEST(SimPortStart, ThatTheSimulatorRefusesEndsTheStation)
{
    struct Refusal {
        const char *arguments;
        const char *simulatorsLine;
    };
    // In the third row -platform overrides the offscreen platform set below, so the simulator
    // fails at its window rather than at its arguments.
    const Refusal refusals[] = {
        {"--bogus", "basestation-sim: Unknown option 'bogus'."},
        {"--speed 99", "basestation-sim: bad --speed '99'"},
        {"-platform nosuch", "basestation-sim: cannot open the window: no usable display"},
    };
    for (const Refusal &refusal : refusals) {
        QProcess station;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // BASESTATION_SIM_PROGRAM and BASESTATION_PROGRAM are macros the build defines with the
        // paths of the built simulator and station.
        environment.insert(QStringLiteral("BASESTATION_SIM"), QStringLiteral(BASESTATION_SIM_PROGRAM));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        station.setProcessEnvironment(environment);
        station.start(QStringLiteral(BASESTATION_PROGRAM),
                      {QStringLiteral("--port"), QStringLiteral("sim:") + QLatin1String(refusal.arguments)});
        // Killing and waiting leaves no running child behind and still lets the error output be
        // read for the failure message.
        const bool ended = station.waitForFinished(patienceMs);
        if (!ended) { // a station that took the port: it would run for ever
            station.kill();
            station.waitForFinished();
        }
        const QString err = QString::fromUtf8(station.readAllStandardError());
        ASSERT_TRUE(ended) << refusal.arguments << ": the station still runs; it said:\n" << err.toStdString();
        EXPECT_EQ(station.exitStatus(), QProcess::NormalExit) << refusal.arguments;
        EXPECT_EQ(station.exitCode(), 2) << refusal.arguments;
        // Both lines are searched for in the whole error output; a missing line gives -1, so the
        // station's line must be found and come after the simulator's.
        const qsizetype own = err.indexOf(QLatin1String(refusal.simulatorsLine));
        const qsizetype stations = err.indexOf(QStringLiteral("basestation: cannot start " BASESTATION_SIM_PROGRAM
                                                              ": it ended at its start with status 2\n"));
        EXPECT_GE(own, 0) << refusal.arguments << ": no line of the simulator's in\n" << err.toStdString();
        EXPECT_GT(stations, own) << refusal.arguments << ": the station's line, after the simulator's, not in\n"
                                 << err.toStdString();
    }
}

// readlink writes no terminating NUL, so the string is built from the returned length; a failure
// or an empty link gives an empty string.
std::string linkOf(const std::string &path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length > 0 ? std::string(target, std::size_t(length)) : std::string();
}

// Reads the pid, name and state fields of /proc/PID/stat; a process whose entry can no longer be
// read has been reaped and counts as gone.
bool gone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    // A zombie left to a parent that does not reap counts as gone.
    return !(stat >> pidField >> name >> state) || state == "Z";
}

// The station's side: openPort("sim:...") with the built simulator, offscreen.
class SimPortRun : public testing::Test {
protected:
    // Opens a descriptor without O_CLOEXEC, then a sim port with BASESTATION_SIM naming the built
    // simulator for the openPort call only, and waits for the first pose line as a sign that the
    // simulator runs.
    void SetUp() override
    {
        pose_ = dir_.filePath("pose");
        // A descriptor of the station's that is not close-on-exec: the
        // simulator must not hold it.
        kept_ = ::open(dir_.filePath("station-file").toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(kept_, 0);
        const SimulatorNamed named(BASESTATION_SIM_PROGRAM);
        PortOpenResult opened = openPort("sim:-platform offscreen --speed 1 --pose " + pose_.toStdString());
        port_ = std::move(opened.port);
        // Setup fails if the port is not a SimPort, whose pid the tests need.
        const auto *sim = dynamic_cast<SimPort *>(port_.get());
        ASSERT_TRUE(sim);
        simPid_ = sim->pid();
        ASSERT_GT(simPid_, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !poseFile(pose_).empty(); }, patienceMs));
    }
    // Resumes the simulator in case a test stopped it, kills it, and waits until it is reaped or a
    // zombie, which gone accepts either way.
    void TearDown() override
    {
        ::close(kept_);
        if (simPid_ > 0) {
            ::kill(simPid_, SIGCONT);
            ::kill(simPid_, SIGKILL);
            EXPECT_TRUE(QTest::qWaitFor([&] { return gone(simPid_); }, patienceMs));
        }
    }

    QTemporaryDir dir_;
    QString pose_;
    int kept_ = -1;
    std::unique_ptr<PortBackend> port_;
    // Stays -1 until setup reads a positive pid, so TearDown signals nothing when setup failed
    // before that.
    pid_t simPid_ = -1;
};

TEST_F(SimPortRun, StartsTheSimulatorInASessionOfItsOwnWithNothingOfTheStationsButItsOutput)
{
    EXPECT_EQ(port_->description(), "sim");
    const pid_t pid = simPid_;
    // A session id equal to its pid makes the simulator the leader of its own session.
    EXPECT_EQ(::getsid(pid), pid);
    // The target of the station's kept descriptor, the station-file path, must appear among none
    // of the simulator's descriptors.
    const std::string kept = linkOf("/proc/self/fd/" + std::to_string(kept_));
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd/";
    for (const QString &fd : QDir(QString::fromStdString(fds)).entryList(QDir::Files | QDir::System))
        EXPECT_NE(linkOf(fds + fd.toStdString()), kept) << "descriptor " << fd.toStdString();
    // Its standard input is the orders' pipe.
    EXPECT_EQ(linkOf(fds + "0").rfind("pipe:", 0), 0u) << linkOf(fds + "0");
}

TEST_F(SimPortRun, TakesTheOrdersAndOutlivesTheStation)
{
    // write returns an empty error_code on success, which tests false.
    EXPECT_FALSE(port_->write(1));
    EXPECT_FALSE(port_->write(8));
    ASSERT_TRUE(awaitPose(pose_, "8", "moving"));
    // The station goes with a move latched: the base drives on to its wall.
    port_.reset();
    EXPECT_TRUE(awaitPose(pose_, "8", "wall"));
    EXPECT_FALSE(gone(simPid_));
}

TEST_F(SimPortRun, RefusesWhatTheSimulatorCannotTakeAtOnceInsteadOfWaiting)
{
    // As the station does: a write to a pipe whose reader has gone fails.
    std::signal(SIGPIPE, SIG_IGN);
    // Stopped, the simulator reads nothing, so the orders' pipe fills up.
    ASSERT_EQ(::kill(simPid_, SIGSTOP), 0);
    std::error_code refused;
    // At most 2^20 one-byte writes, far more than the pipe holds, stopping at the first failure,
    // which must be EAGAIN: a full pipe refused at once.
    for (int i = 0; i < 1 << 20 && !refused; ++i)
        refused = port_->write(9);
    EXPECT_EQ(refused, std::errc::resource_unavailable_try_again);
    // Once the simulator has gone (its last thread too, which may end a
    // little after the process shows as a zombie), the pipe has no reader.
    ::kill(simPid_, SIGKILL);
    // Polls rather than checking once, because the read end closes only when the simulator's last
    // thread ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return port_->write(9) == std::errc::broken_pipe; }, patienceMs));
}

} // namespace
