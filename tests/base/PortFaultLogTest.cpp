/*
 * Drives PortFaultLog with synthetic time points and reads back what it writes to a temporary
 * file. Each test checks two things: the lines written, and the bool that note() returns, which
 * the tests treat as whether the window title must change. Every note() call takes one outcome: an
 * empty error_code for success, a refusal, or portLostError(). Times come from at() as offsets
 * from a fixed origin, and flush() is called before reading so that counts still held back reach
 * the file.
 */
#include "base/PortFaultLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

const std::error_code noSpace = std::make_error_code(std::errc::no_space_on_device);
const std::error_code brokenPipe = std::make_error_code(std::errc::broken_pipe);
constexpr auto frame = 16667us; // one refresh at 60 Hz

class PortFaultLogTest : public testing::Test {
protected:
    ~PortFaultLogTest() override { std::fclose(stream); }

    // The lines written so far.
    std::vector<std::string> lines()
    {
        // Flushing before rewinding makes the log's buffered writes visible through the same FILE.
        // fgets keeps each newline, which the expected strings include, and a line over 255
        // characters would come back split in two.
        std::fflush(stream);
        std::rewind(stream);
        std::vector<std::string> result;
        char line[256];
        while (std::fgets(line, sizeof line, stream))
            result.emplace_back(line);
        return result;
    }

    static PortFaultLog::Clock::time_point at(PortFaultLog::Clock::duration since) { return start + since; }

    static inline const PortFaultLog::Clock::time_point start{};
    // Declared before log so that the stream exists when log is constructed with it.
    std::FILE *stream = std::tmpfile();
    PortFaultLog log{"trace:/dev/full", stream};
};

TEST_F(PortFaultLogTest, ARefusalAtEveryFrameIsToldAtOnceThenOncePerQuietPeriodWithItsCounts)
{
    int changes = 0;
    for (int i = 0; i < 720; ++i) // 12 s of frames
        changes += log.note(noSpace, at(i * frame));
    EXPECT_EQ(changes, 1) << "only the first refusal changes what the title says";
    log.flush();
    const std::string refuses = "basestation: trace:/dev/full refuses orders (No space left on device): ";
    // The counts 1 + 300 + 300 + 119 add up to the 720 refusals, and each 300 is about 5 s of
    // frames. The 119 are the refusals still pending when flush() is called.
    EXPECT_EQ(lines(),
              (std::vector<std::string>{refuses + "1 lost, 1 in all\n", refuses + "300 lost, 301 in all\n",
                                        refuses + "300 lost, 601 in all\n", refuses + "119 lost, 720 in all\n"}));
}

TEST_F(PortFaultLogTest, RecoveryAndANewRefusalAreToldWithoutFloodingWhenThePortFlaps)
{
    const struct {
        std::error_code outcome;
        PortFaultLog::Clock::duration when;
        bool changed;
    } events[] = {
        {{}, 0s, false},         {noSpace, 1s, true},  {{}, 2s, true},  {{}, 7s, false},
        {brokenPipe, 30s, true}, {noSpace, 31s, true}, {{}, 32s, true},
    };
    // changed is what note() returns for the title. It is true at 31 s even though that refusal's
    // line is only written later.
    for (const auto &event : events)
        EXPECT_EQ(log.note(event.outcome, at(event.when)), event.changed) << event.when.count();
    // The port then fails at every other frame for 10 s.
    for (int i = 0; i < 600; ++i)
        log.note(i % 2 ? std::error_code() : noSpace, at(40s + i * frame));
    log.flush();
    const std::string port = "basestation: trace:/dev/full ";
    // The last lines close the count: the 3 refusals before 40 s plus the 300 of the flapping
    // period give 303 in all.
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           port + "refuses orders (No space left on device): 1 lost, 1 in all\n",
                           port + "takes orders again: 1 lost in all\n",
                           port + "refuses orders (Broken pipe): 1 lost, 2 in all\n",
                           // 31 s and 40 s: the quiet period held the first back.
                           port + "refuses orders (No space left on device): 2 lost, 4 in all\n",
                           port + "refuses orders (No space left on device): 150 lost, 154 in all\n",
                           port + "takes orders again: 149 lost, 303 in all\n",
                       }));
}

// A lost device is said once by the one who watches it, with its return:
// the orders lost meanwhile are no refusals of the port's.
TEST_F(PortFaultLogTest, ALostDeviceIsLeftToItsWatcherButTheTitleIsToldOfTheChange)
{
    EXPECT_TRUE(log.note(portLostError(), at(0s)));
    for (int i = 1; i < 600; ++i)
        EXPECT_FALSE(log.note(portLostError(), at(i * frame)));
    EXPECT_TRUE(log.note({}, at(11s)));
    log.flush();
    // Neither the loss nor the recovery writes a line, though both return true.
    EXPECT_TRUE(lines().empty());
}

TEST_F(PortFaultLogTest, APortThatNeverRefusesSaysNothing)
{
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(log.note({}, at(i * frame)));
    log.flush();
    EXPECT_TRUE(lines().empty());
}

} // namespace
