/*
 * Tests how journal::Journal writes to files, FIFOs and /dev/full, and how appendOnce writes
 * through an inherited descriptor. Tests that kill, race or limit a writer do so in a child
 * process, started with forkRunning and read back with exitStatus. The Writer fixture collects
 * every fault reason the journal reports into told. The checks then count how often each reason
 * came and compare lostLines; an empty reason is the journal telling that writes work again.
 * numbered gives each line its own text and length, so isNumbered fails on any cut or mixed line.
 */
#include "tests/journal/JournalFiles.h"

#include "journal/Journal.h"
#include "posix/FdHandle.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using Told = std::vector<std::string>;

// A process of its own running BODY, which returns its exit status.
pid_t forkRunning(const std::function<int()> &body)
{
    // The child ends through _exit with BODY's result, so it never returns into the test runner or
    // runs exit handlers; the parent gets the child's pid.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    return pid;
}

int exitStatus(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal maps to 128 plus the signal number, as shells report it, so a SIGKILL
    // comes back as 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::int64_t monotonicMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Milliseconds of the monotonic clock; the stop-guard lines below are checked against readings
    // from it.
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Lines that differ from each other, of many lengths: none folds, and a line
// cut or mixed with another's shows.
journal::Entry numbered(const std::string &writer, int i)
{
    // The run of x's is i * 37 mod 3000 long; for example i = 100 gives 700. Lengths therefore
    // range from 0 to 2999, and neighbouring lines differ in size.
    return journal::Note{writer + " " + std::to_string(i) + " " + std::string(std::size_t(i * 37 % 3000), 'x')};
}

bool isNumbered(const QJsonObject &line, const std::string &writer, int i)
{
    // Only the text field is compared, so time stamps play no part.
    return line["text"].toString().toStdString() == std::get<journal::Note>(numbered(writer, i)).text;
}

class Writer : public JournalTest {
protected:
    journal::Journal::FaultListener listener()
    {
        // Each reason the journal reports is appended to told in order, so tests can check that a
        // reason is given once however many lines it costs.
        return [this](const std::string &reason) { told.push_back(reason); };
    }

    ManualClock clock;
    Told told;
};

TEST_F(Writer, AProcessKilledMidStreamLeavesEveryLineItWroteWhole)
{
    // Anonymous shared memory stays shared across fork, so the parent can read how many records
    // the child has finished.
    void *shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    // Builds the counter in place in the shared page; it counts record calls that have returned.
    auto *recorded = new (shared) std::atomic<int>(0);
    const pid_t child = forkRunning([&] {
        journal::Journal journal(path());
        for (int i = 0;; ++i) {
            journal.record(numbered("station", i));
            recorded->store(i + 1);
        }
        return 0;
    });
    // Waits for 5000 returned records or 20 seconds, whichever comes first; the ASSERT below fails
    // if the deadline came first.
    const std::int64_t deadline = monotonicMs() + 20'000;
    while (recorded->load() < 5000 && monotonicMs() < deadline)
        ::usleep(1000);
    ::kill(child, SIGKILL);
    EXPECT_EQ(exitStatus(child), 128 + SIGKILL);
    const int returned = recorded->load();
    ::munmap(shared, sizeof(std::atomic<int>));
    ASSERT_GE(returned, 5000);

    // The kernel may cut the one write a kill interrupts (it stops between
    // pages once a fatal signal is pending): only a line whose record never
    // returned may be left cut, at the very end, where readers skip it.
    const std::string bytes = readFile(path());
    // Offset just past the last newline; with no newline at all, npos + 1 wraps to 0.
    const std::size_t whole = bytes.rfind('\n') + 1;
    if (whole < bytes.size()) {
        EXPECT_EQ(bytes.compare(whole, 1, "{"), 0) << "a cut line starts as a line does";
        // Cuts off the partial tail so readJournal sees only whole lines.
        ASSERT_EQ(::truncate(path().c_str(), off_t(whole)), 0);
    }
    const std::vector<QJsonObject> lines = readJournal(path());
    // Every record that returned is in the file; the kill may have come
    // after the next one's write and before it returned.
    ASSERT_GE(lines.size(), std::size_t(returned));
    ASSERT_LE(lines.size(), std::size_t(returned) + 1);
    // Line i must hold record i, which means nothing was lost, reordered or mixed.
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_TRUE(isNumbered(lines[i], "station", int(i))) << "line " << i;
}

TEST_F(Writer, TwoProcessesAppendingToOneJournalNeverMixTheirLines)
{
    constexpr int perWriter = 10'000;
    // Start gate: each child blocks reading this pipe until read returns end of file. That happens
    // only once every copy of the write end is closed, and the parent closes its copy last, after
    // both forks.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (const char *name : {"station", "guard"})
        writers.push_back(forkRunning([&, name] {
            ::close(start[1]);
            char go;
            [[maybe_unused]] const ssize_t ended = ::read(start[0], &go, 1); // both start together
            journal::Journal journal(path());
            for (int i = 0; i < perWriter; ++i)
                journal.record(numbered(name, i));
            // A child fails if its journal counted any line as lost.
            return journal.lostLines() == 0 ? 0 : 1;
        }));
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t writer : writers)
        EXPECT_EQ(exitStatus(writer), 0);

    const std::vector<QJsonObject> lines = readJournal(path());
    EXPECT_EQ(lines.size(), std::size_t(2 * perWriter));
    int next[2] = {0, 0};
    bool alternated = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is assigned to its writer by its text prefix, and each writer's numbers must
        // come in order with no gaps.
        const int w = lines[i]["text"].toString().startsWith("guard") ? 1 : 0;
        ASSERT_TRUE(isNumbered(lines[i], w ? "guard" : "station", next[w])) << "line " << i;
        ++next[w];
        // Set when a guard line comes while the station has written some but not all of its lines,
        // which shows that the two writers interleaved.
        alternated |= next[0] > 0 && next[0] < perWriter && w == 1;
    }
    EXPECT_TRUE(alternated) << "the writers took turns: the run did not test mixing";
}

TEST_F(Writer, AFullDiskIsToldOnceCountedAndEachLaterLineStillTried)
{
    // Every write to /dev/full fails with ENOSPC.
    journal::Journal journal("/dev/full", listener(), clock);
    for (int i = 0; i < 100; ++i) {
        clock.set(i * 17);
        // Codes alternate between 5 and 6, so no two neighbouring records are alike; the 100 tries
        // give one reported reason and 100 lost lines.
        journal.record(held(std::uint8_t(5 + i % 2)));
    }
    EXPECT_EQ(told, Told{"No space left on device"});
    EXPECT_EQ(journal.lostLines(), 100u);
}

class WriterToFifo : public Writer {
protected:
    WriterToFifo()
    {
        // Without this, a write to a FIFO whose reader has closed would raise SIGPIPE and end the
        // test process; with the signal ignored, the write fails with EPIPE, told as Broken pipe.
        std::signal(SIGPIPE, SIG_IGN); // as the station and its guard do
        EXPECT_EQ(::mkfifo(path().c_str(), 0600), 0);
    }

    // Opening the read end without blocking succeeds before any writer exists; it must be open
    // before the journal opens the FIFO, because that open fails when nothing reads it.
    FdHandle openReader() const { return FdHandle(::open(path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)); }

    static std::string drain(const FdHandle &reader)
    {
        std::string bytes;
        char buffer[4096];
        // Stops at end of file or at the first failing read, such as a nonblocking read of an
        // empty pipe that is still open, so it returns whatever was waiting.
        for (ssize_t n; (n = ::read(reader.get(), buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, std::size_t(n));
        return bytes;
    }

    static int lineCount(const std::string &bytes) { return int(std::count(bytes.begin(), bytes.end(), '\n')); }
};

TEST_F(WriterToFifo, AReaderThatLeavesCostsLinesUntilAnotherComesAndIsToldEachWayOnce)
{
    FdHandle reader = openReader();
    journal::Journal journal(path(), listener(), clock);
    journal.record(journal::Note{"one"});
    EXPECT_EQ(lineCount(drain(reader)), 1);
    // Closing the only reader makes the next three writes fail.
    reader.reset();
    for (int i = 0; i < 3; ++i)
        journal.record(numbered("gone", i));
    EXPECT_EQ(told, Told{"Broken pipe"});
    reader = openReader();
    clock.set(1000);
    journal.record(journal::Note{"back"});
    journal.record(journal::Note{"again"});
    // The empty reason is the journal telling, once, that writes work again, even though two lines
    // succeed.
    EXPECT_EQ(told, (Told{"Broken pipe", ""}));
    EXPECT_EQ(journal.lostLines(), 3u);
    const std::string arrived = drain(reader);
    EXPECT_EQ(lineCount(arrived), 2);
    EXPECT_NE(arrived.find(R"("text":"back")"), std::string::npos);
}

TEST_F(WriterToFifo, AReaderThatFallsBehindNeverHoldsTheWriterUp)
{
    const FdHandle reader = openReader();
    journal::Journal journal(path(), listener(), clock);
    // A nonblocking descriptor makes a write to a full pipe fail with EAGAIN instead of waiting
    // for the reader.
    ASSERT_TRUE(::fcntl(journal.fd(), F_GETFL) & O_NONBLOCK) << "the writes below would wait for the reader";
    constexpr int lines = 2000; // more than a pipe holds
    for (int i = 0; i < lines; ++i)
        journal.record(numbered("fast", i % 50));
    EXPECT_EQ(told, Told{"Resource temporarily unavailable"}) << "the shorter lines that still fit do not say more";
    EXPECT_GT(journal.lostLines(), 0u);
    const std::string arrived = drain(reader);
    // Every line either arrived whole or was counted lost, so the newline count plus lostLines
    // adds up to 2000.
    EXPECT_EQ(lineCount(arrived), lines - int(journal.lostLines()));
    EXPECT_EQ(arrived.back(), '\n') << "a line was cut";
    clock.set(1000);
    journal.record(journal::Note{"caught up"});
    EXPECT_EQ(told, (Told{"Resource temporarily unavailable", ""}));
}

TEST_F(Writer, AShortWriteIsToldOnceAndTheNextLineStillTried)
{
    // A file size limit cuts the first line as a full disk would.
    const auto writeBeyondTheLimit = [&] {
        // With SIGXFSZ ignored, a write past the file size limit returns short or fails instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Soft limit of 100 bytes: the first line, over 150 bytes, is cut at 100, and the second
        // finds the file already at the limit. Both count as lost, but only the short write is
        // told.
        const rlimit fileSize{100, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        journal::Journal journal(path(), listener(), clock);
        journal.record(journal::Note{std::string(150, 'x')});
        journal.record(journal::Note{"y"});
        std::fprintf(stderr, "told %zu: %s; lost %d\n", told.size(), told.at(0).c_str(), int(journal.lostLines()));
        // _Exit ends without destructors or exit handlers; the death test matches the stderr line
        // printed above against the regex.
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "fast"); // the child writes to this test's folder
    EXPECT_EXIT(writeBeyondTheLimit(), testing::ExitedWithCode(0),
                "told 1: short write: 100 of a line's [0-9]+ bytes; lost 2");
    EXPECT_EQ(readFile(path()).size(), 100u);
}

TEST_F(Writer, AnExistingJournalIsAppendedToAndANewOneIsMadeReadableByAll)
{
    // With umask 022 the new file's permission bits must come out as 0644; the old mask is
    // restored afterwards.
    const mode_t mask = ::umask(022);
    {
        journal::Journal journal(path("new.jsonl"), {}, clock);
    }
    struct stat status {};
    ASSERT_EQ(::stat(path("new.jsonl").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ::umask(mask);

    const std::string earlier = R"({"kind":"note","time":"2026-12-16T18:00:00.000+01:00","mono_ms":1,"text":"x"})"
                                "\n";
    writeFile(path(), earlier);
    {
        journal::Journal journal(path(), {}, clock);
        journal.record(held(9, OrderSource::Tick));
    }
    const std::string bytes = readFile(path());
    // The earlier bytes are kept exactly, so the journal opens the existing file for appending and
    // does not truncate it.
    EXPECT_EQ(bytes.substr(0, earlier.size()), earlier);
    const std::vector<QJsonObject> lines = readJournal(path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(summary(lines[1]), "port 9 tick written @0");
}

TEST_F(Writer, APathThatCannotBeAppendedToFailsAtOpenSayingWhichAndWhy)
{
    ASSERT_EQ(::mkdir(path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {path("missing/journal.jsonl"), "No such file or directory"},
        {path("folder"), "Is a directory"},
        {path("fifo"), "it is a FIFO that nothing reads (start its reader first)"},
    };
    // Each case expects the path and the reason in the message; if no OpenError is thrown, error
    // stays empty and the comparison fails.
    for (const auto &c : cases) {
        std::string error;
        try {
            journal::Journal journal(c.path, {}, clock);
        } catch (const journal::OpenError &e) {
            error = e.what();
        }
        EXPECT_EQ(error, "cannot open the journal " + c.path + ": " + c.why);
    }
}

TEST_F(Writer, TheStopGuardAppendsItsLineToTheDescriptorItInheritedAndNothingElse)
{
    journal::Journal journal(path(), {}, clock);
    journal.record(held(7));
    clock.set(17);
    journal.record(held(7)); // folded, so not written yet
    const std::int64_t before = monotonicMs();
    // The guard child writes only through appendOnce on the journal's descriptor. appendOnce
    // returns an empty string on success and the error text otherwise, as the /dev/full check
    // below shows.
    const pid_t guard = forkRunning([&] {
        const std::string written =
            journal::appendOnce(journal.fd(), journal::PortOrder{9, {.source = OrderSource::StopGuard}, {}});
        const std::string refused = journal::appendOnce(
            journal.fd(), journal::PortOrder{9, {.source = OrderSource::StopGuard}, "Input/output error"});
        ::_exit(written.empty() && refused.empty() ? 0 : 1);
        return 0;
    });
    ASSERT_EQ(exitStatus(guard), 0);
    const std::int64_t after = monotonicMs();
    const std::vector<QJsonObject> lines = readJournal(path());
    // Three lines: the first held(7) and the guard's two; the folded repeat has not reached the
    // file.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(summary(lines[0]), "port 7 keyboard written @0");
    for (int i : {1, 2}) {
        EXPECT_EQ(lines[i]["order"], "Stop !");
        // The guard stamps mono_ms from the real monotonic clock, not from the station's manual
        // clock, so the value falls between the two readings taken around the fork.
        EXPECT_GE(lines[i]["mono_ms"].toInteger(), before) << "the station's and the guard's clock";
        EXPECT_LE(lines[i]["mono_ms"].toInteger(), after);
    }
    const auto timeless = [](const QJsonObject &line) {
        const std::string s = summary(line);
        return s.substr(0, s.find(" @"));
    };
    EXPECT_EQ(timeless(lines[1]), "port 9 stop-guard written");
    EXPECT_EQ(timeless(lines[2]), "port 9 stop-guard refused Input/output error");

    const FdHandle full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    EXPECT_EQ(journal::appendOnce(full.get(), journal::Note{"lost"}), "No space left on device");
}

} // namespace
