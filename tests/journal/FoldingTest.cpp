/*
 * Tests how the journal folds repeated orders into one line. Each table case is a timed list of
 * recorded entries and calls; after each step the test rereads the file and compares only the
 * newly appended lines, in summary() form, with the lines that step expects. A ManualClock sets
 * both wall and monotonic time, so every stamp in a line is a step's own ms. The first order of a
 * run is written at once. Later repeats are held and written as one line, with a count and first
 * and last times, when a different entry arrives, when a second has passed, on flush or on close.
 * Two further tests hold a key for ten seconds and check that the port bytes read back through
 * folds match the bytes sent.
 */
#include "tests/journal/JournalFiles.h"

#include "journal/Journal.h"

#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// FlushDue is the timer's call, which writes a fold only if it is due. Flush writes a held fold at
// once. Close destroys the journal, which writes whatever is still held.
enum class Call { FlushDue, Flush, Close };

// One step of a run: at MS, an entry recorded or a call to the journal, and
// the lines it writes to the file then.
struct Step {
    // Absolute ManualClock time, set before the step runs; consecutive steps may share a time.
    int ms;
    std::variant<journal::Entry, Call> what;
    // Only the lines this step appends, in order, in summary() form; an empty list means the step
    // must write nothing.
    Lines writes;
};

// In the table, a fold's time range runs from its first held repeat, not from the run's written
// first line. For example, with left at 0, 100 and 600, flushDue at 1099 writes nothing (999 ms
// after 100), and at 1100 it writes "x2 @100-600". A repeat arriving 1000 ms or more after the
// previous order starts a new written line. A chat line is never held, even when it repeats. A
// relay fold keeps the largest round trip of its repeats.
struct FoldCase {
    const char *name;
    std::vector<Step> steps;
};

// A keyboard hold of code 7. LineFormatTest shows it written with the order "à gauche" and the
// cause "keyboard".
const journal::Entry left = held(7);
// A stop from the tick. Its folds end only a second after the last stop, so they may span several
// seconds: stops at 0, 900, 1800 and 2700 fold into "x3 @900-2700", and flushDue at 2000 writes
// nothing.
const journal::Entry stop = held(9, OrderSource::Tick);

// clang-format off
const FoldCase foldCases[] = {
    {"a first order is its own line at once", {
        {0, left, {"port 7 keyboard written @0"}},
        {0, Call::Close, {}}}},
    {"repeats are folded and written before a different order", {
        {0, left, {"port 7 keyboard written @0"}},
        {17, left, {}},
        {33, left, {}},
        {50, stop, {"port 7 keyboard written x2 @17-33", "port 9 tick written @50"}},
        {67, stop, {}},
        {70, Call::Close, {"port 9 tick written x1 @67-67"}}}},
    {"the timer writes a fold once it spans a second, not before", {
        {0, left, {"port 7 keyboard written @0"}},
        {100, left, {}},
        {600, left, {}},
        {1099, Call::FlushDue, {}},
        {1100, Call::FlushDue, {"port 7 keyboard written x2 @100-600"}},
        {1101, Call::FlushDue, {}},
        {1150, left, {}},
        {1200, Call::Close, {"port 7 keyboard written x1 @1150-1150"}}}},
    {"a record writes a fold that spans a second and starts the next", {
        {0, left, {"port 7 keyboard written @0"}},
        {100, left, {}},
        {1050, left, {}},
        {1100, left, {"port 7 keyboard written x2 @100-1050"}},
        {1117, left, {}},
        {1200, Call::Close, {"port 7 keyboard written x2 @1100-1117"}}}},
    {"a repeat a second after the last order starts a run of its own", {
        {0, clicked(5, "^"), {"port 5 button ^ written @0"}},
        {1000, clicked(5, "^"), {"port 5 button ^ written @1000"}},
        {1999, clicked(5, "^"), {}},
        {3000, clicked(5, "^"), {"port 5 button ^ written x1 @1999-1999", "port 5 button ^ written @3000"}},
        {3000, Call::Close, {}}}},
    {"any field that differs is another order", {
        {0, left, {"port 7 keyboard written @0"}},
        {17, held(7, OrderSource::Joystick), {"port 7 joystick written @17"}},
        {33, clicked(7, "<"), {"port 7 button < written @33"}},
        {50, clicked(7, "à gauche"), {"port 7 button à gauche written @50"}},
        {67, refused(7, "No space left on device"), {"port 7 keyboard refused No space left on device @67"}},
        {83, refused(7, "Broken pipe"), {"port 7 keyboard refused Broken pipe @83"}},
        {100, refused(7, "Broken pipe"), {}},
        {117, left, {"port 7 keyboard refused Broken pipe x1 @100-100", "port 7 keyboard written @117"}},
        {120, Call::Close, {}}}},
    {"a chat line ends a run and is never folded", {
        {0, left, {"port 7 keyboard written @0"}},
        {17, left, {}},
        {20, said("bonjour"), {"port 7 keyboard written x1 @17-17", "chat sent 192.168.1.20 Opérateur bonjour @20"}},
        {25, said("bonjour"), {"chat sent 192.168.1.20 Opérateur bonjour @25"}},
        {33, left, {"port 7 keyboard written @33"}},
        {40, Call::Close, {}}}},
    {"flush writes a fold at once; the run goes on folding", {
        {0, left, {"port 7 keyboard written @0"}},
        {17, left, {}},
        {20, Call::Flush, {"port 7 keyboard written x1 @17-17"}},
        {33, left, {}},
        {40, Call::Close, {"port 7 keyboard written x1 @33-33"}}}},
    {"the tick's stops fold into one line, written when the run ends", {
        {0, stop, {"port 9 tick written @0"}},
        {900, stop, {}},
        {1800, stop, {}},
        {2000, Call::FlushDue, {}},
        {2700, stop, {}},
        {2800, left, {"port 9 tick written x3 @900-2700", "port 7 keyboard written @2800"}},
        {2800, Call::Close, {}}}},
    {"a run of stops ends a second after its last stop", {
        {0, stop, {"port 9 tick written @0"}},
        {500, stop, {}},
        {1499, Call::FlushDue, {}},
        {1500, Call::FlushDue, {"port 9 tick written x1 @500-500"}},
        {2000, stop, {"port 9 tick written @2000"}},
        {2000, Call::Close, {}}}},
    {"a client's repeats fold with their slowest round trip", {
        {0, repeated(7, 2.0), {"relay 7 repeat 192.168.1.20:6711 acknowledged 2 @0"}},
        {200, repeated(7, 5.5), {}},
        {400, repeated(7, 3.1), {}},
        {450, Call::Close, {"relay 7 repeat 192.168.1.20:6711 acknowledged 5.5 x2 @200-400"}}}},
};
// clang-format on

void PrintTo(const FoldCase &c, std::ostream *out) { *out << c.name; }

// Parameterised over foldCases; PrintTo makes gtest show a case by its name.
class Folding : public JournalTest, public testing::WithParamInterface<FoldCase> {};

TEST_P(Folding, WritesEachLineAtTheStepThatCallsForIt)
{
    ManualClock clock;
    // Kept in an optional so that the Close step can destroy the journal mid-run with reset(). An
    // empty FaultListener is passed.
    std::optional<journal::Journal> journal(std::in_place, path(), journal::Journal::FaultListener(), clock);
    // The count of lines already compared, so that each step checks only what it appended.
    std::size_t seen = 0;
    for (const Step &step : GetParam().steps) {
        clock.set(step.ms);
        if (const auto *entry = std::get_if<journal::Entry>(&step.what))
            journal->record(*entry);
        else if (std::get<Call>(step.what) == Call::FlushDue)
            journal->flushDue();
        else if (std::get<Call>(step.what) == Call::Flush)
            journal->flush();
        else
            journal.reset();
        // Reread whole after every step. A Close step reads the file after the destructor's last
        // writes.
        const std::vector<QJsonObject> lines = readJournal(path());
        Lines written;
        for (; seen < lines.size(); ++seen)
            written.push_back(summary(lines[seen]));
        EXPECT_EQ(written, step.writes) << "at " << step.ms << " ms";
    }
}

// The gtest name keeps only the case name's letters and digits, which gtest accepts in names. For
// example, "flush writes a fold at once; the run goes on folding" becomes
// "flushwritesafoldatoncetherungoesonfolding".
INSTANTIATE_TEST_SUITE_P(Journal, Folding, testing::ValuesIn(foldCases),
                         [](const testing::TestParamInfo<FoldCase> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

class HeldKey : public JournalTest {};

// Ten seconds of frames at 60 Hz: one line as the key goes down, then one
// fold a second, each within its second, the timer calling four times a second.
TEST_F(HeldKey, GivesTheFirstFrameALineAndTheRestAFoldASecond)
{
    ManualClock clock;
    constexpr int frames = 600;
    {
        journal::Journal journal(path(), {}, clock);
        for (int frame = 0; frame < frames; ++frame) {
            // Integer ms of frame n at 60 Hz: frame 1 is at 16, frame 2 at 33, frame 59 at 983.
            clock.set(frame * 1000 / 60);
            journal.record(left);
            // Frames 14, 29, 44 and so on: every 15 frames, which is about every 250 ms.
            if (frame % 15 == 14)
                journal.flushDue();
        }
    }
    const std::vector<QJsonObject> lines = readJournal(path());
    ASSERT_GE(lines.size(), 2u);
    // The first line is the standalone order and carries no count.
    EXPECT_FALSE(lines[0].contains("count"));
    // One first line plus at most about one fold per second over ten seconds.
    EXPECT_LE(lines.size(), 12u) << "at most one fold a second";
    int folded = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        folded += lines[i]["count"].toInt();
        // Each fold spans less than a second, and folds are written in time order.
        EXPECT_LT(lines[i]["last_mono_ms"].toInteger() - lines[i]["mono_ms"].toInteger(), 1000) << i;
        EXPECT_GT(lines[i]["mono_ms"].toInteger(), lines[i - 1]["mono_ms"].toInteger()) << i;
    }
    // The first line stands for one frame, and each fold's count for the rest; together they must
    // account for all 600 records.
    EXPECT_EQ(1 + folded, frames);
}

class ReadingBack : public JournalTest {};

// Steering as an operator does it (holds and releases of every length,
// clicks, refusals, chat) through the journal; the port's bytes read back
// from it are the bytes the port took.
TEST_F(ReadingBack, GivesExactlyTheBytesWrittenInOrder)
{
    ManualClock clock;
    // A fixed seed makes every run draw the same sequence.
    std::mt19937 random(20261217);
    std::vector<std::uint8_t> written;
    {
        journal::Journal journal(path(), {}, clock);
        for (int frame = 0; frame < 50'000;) {
            // Codes 5 to 9, each held for 1 to 150 frames. Runs of up to 2.5 s cross the
            // one-second fold limit.
            const std::uint8_t code = std::uniform_int_distribution<int>(5, 9)(random);
            const int run = std::uniform_int_distribution<int>(1, 150)(random);
            for (int i = 0; i < run; ++i, ++frame) {
                clock.set(frame * 1000 / 60);
                // About one order in twenty is refused. It is recorded but is not a byte the port
                // took, so it is left out of written, and its different result breaks the fold of
                // written orders.
                const bool refusedNow = random() % 20 == 0;
                journal.record(refusedNow ? refused(code, "Broken pipe") : held(code));
                if (!refusedNow)
                    written.push_back(code);
                if (frame % 15 == 0)
                    journal.flushDue();
                if (random() % 500 == 0)
                    journal.record(said("ça roule ?"));
            }
        }
    }
    // portBytes expands each fold into count bytes, so the folded journal must give back the same
    // sequence as written.
    EXPECT_EQ(portBytes(readJournal(path())), written);
}

} // namespace
