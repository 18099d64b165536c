/*
 * Tests that CodeReader, given what openCodeInput opens, reports each byte of a named pipe or a
 * plain file through the ReaderEvents callbacks. Codes are stamped as they arrive, the bytes it
 * rejects are reported as bad, and each writer's end is reported. Heard records the callbacks
 * under a mutex and lets the test thread block until a given number of events has come. FifoReader
 * makes a fresh named pipe per test. The file tests check that a plain file is read to its end,
 * and that a missing path or a directory is refused with the reason in the InputError.
 */
#include "sim/CodeReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sim;
using Clock = SimClock::Clock;

namespace {

// Bound on every wait for events. A wait that runs out returns what came so far, so a lost event
// fails a comparison instead of hanging the test; StopsWhileWaitingForAStation also uses it as the
// limit on destroying a reader.
constexpr auto patience = std::chrono::seconds(10);

// What the reader told, in order, as one word each: "7", "bad 65", "end".
class Heard {
public:
    ReaderEvents events()
    {
        ReaderEvents events;
        // Only codes carry a time; the other events push a default time point so that stamps_
        // stays indexed in step with words_.
        events.code = [this](std::uint8_t code, Clock::time_point at) { add(std::to_string(code), at); };
        events.badByte = [this](std::uint8_t byte) { add("bad " + std::to_string(byte), {}); };
        events.ended = [this] { add("end", {}); };
        events.failed = [this](const std::string &reason) { add("failed " + reason, {}); };
        return events;
    }

    // Waits until `count` events have come; the words so far.
    std::vector<std::string> await(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        // The predicate form returns on the count or on the timeout, and either way the words so
        // far are returned; with a count of 0 it returns at once.
        changed_.wait_for(lock, patience, [&] { return words_.size() >= count; });
        return words_;
    }

    Clock::time_point stampOf(std::size_t index)
    {
        const std::lock_guard lock(mutex_);
        // at() throws if fewer events than index + 1 have been recorded.
        return stamps_.at(index);
    }

private:
    void add(std::string word, Clock::time_point at)
    {
        const std::lock_guard lock(mutex_);
        words_.push_back(std::move(word));
        stamps_.push_back(at);
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> words_;
    std::vector<Clock::time_point> stamps_;
};

void writeBytes(int fd, std::initializer_list<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> data(bytes);
    // A short or failed write fails the test; being a fatal assertion in a helper, it returns from
    // this helper only.
    ASSERT_EQ(::write(fd, data.data(), data.size()), ssize_t(data.size()));
}

class FifoReader : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath("port").toStdString();
        // Each test gets its own pipe inside a fresh temporary directory, readable and writable by
        // the owner only.
        ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
    }
    // A station's end of the FIFO, opened as the trace port opens it.
    int openWriter() { return ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

    QTemporaryDir dir_;
    std::string path_;
    Heard heard_;
};

TEST_F(FifoReader, StampsEachByteAsItArrivesAndWaitsForTheNextStationWhenTheWriterGoes)
{
    // Opened before any station, as a base is on before its station.
    CodeReader reader(openCodeInput(path_), heard_.events());
    // A write-only, non-blocking open of a FIFO fails while nobody has it open for reading, so the
    // reader must already be open for this to succeed.
    const int writer = openWriter();
    ASSERT_GE(writer, 0);
    const Clock::time_point before = Clock::now();
    writeBytes(writer, {1, 7, 65, 9});
    // Four bytes sent in one write are still reported one event each, in order, with 65 reported
    // as bad.
    EXPECT_EQ(heard_.await(4), (std::vector<std::string>{"1", "7", "bad 65", "9"}));
    const Clock::time_point stamp = heard_.stampOf(0);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, Clock::now());

    // A byte is stamped when it comes, not when the next one does.
    writeBytes(writer, {5});
    heard_.await(5);
    // The pause makes the gap between the stamps of the 5 and the 9 at least 200 ms, which holds
    // only if each byte is stamped on arrival.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writeBytes(writer, {9});
    heard_.await(6);
    EXPECT_GE(heard_.stampOf(5) - heard_.stampOf(4), std::chrono::milliseconds(200));

    ::close(writer);
    // Closing the only writer gives one end; the reader then waits for the next station instead of
    // stopping.
    EXPECT_EQ(heard_.await(7).back(), "end");
    const int next = openWriter();
    ASSERT_GE(next, 0);
    writeBytes(next, {8});
    heard_.await(8);
    ::close(next);
    // Events from both writers accumulate in one record, each writer followed by its own end.
    EXPECT_EQ(heard_.await(9), (std::vector<std::string>{"1", "7", "bad 65", "9", "5", "9", "end", "8", "end"}));
}

TEST_F(FifoReader, StopsWhileWaitingForAStation)
{
    const Clock::time_point before = Clock::now();
    {
        CodeReader reader(openCodeInput(path_), heard_.events());
    }
    // Destroying a reader blocked on a pipe nobody writes must return well within the patience.
    EXPECT_LT(Clock::now() - before, patience);
    // Not even an end is reported when no writer ever came.
    EXPECT_TRUE(heard_.await(0).empty());
}

TEST(FileReader, ReadsEveryByteThenTellsTheEnd)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("orders").toStdString();
    // The explicit length keeps the leading NUL byte, which a C string would cut off.
    std::ofstream(path, std::ios::binary) << std::string("\x00\x01\xc8\x08", 4);
    Heard heard;
    CodeReader reader(openCodeInput(path), heard.events());
    // For a plain file the end follows right after the last byte, with no waiting for another
    // writer.
    EXPECT_EQ(heard.await(5), (std::vector<std::string>{"0", "1", "bad 200", "8", "end"}));
}

TEST(FileReader, ThatCannotBeReadIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const auto refusal = [](const std::string &path) {
        try {
            // The lambda returns the InputError's message, or "opened" when openCodeInput returns
            // without throwing.
            openCodeInput(path);
        } catch (const InputError &error) {
            return std::string(error.what());
        }
        return std::string("opened");
    };
    // The message is "cannot read", the path, then the reason: the system's text for a missing
    // file, a fixed text for a directory.
    EXPECT_EQ(refusal(dir.filePath("missing").toStdString()),
              "cannot read " + dir.filePath("missing").toStdString() + ": No such file or directory");
    EXPECT_EQ(refusal(dir.path().toStdString()), "cannot read " + dir.path().toStdString() + ": it is a directory");
}

} // namespace
