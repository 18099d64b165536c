/*
 * Tests parseJournal and readJournal, which turn a station's journal of one JSON object per line
 * into the port orders it wrote. Each order is timed from the first port order by its mono_ms and
 * carries its origin, and the lines that cannot be used are listed as problems. The sample mixes
 * note, port, relay and chat lines, an unreadable line, a port line without a code, a refused
 * write, a folded repeat and a line stamped before the one above it. Other tests replay the orders
 * through simulate, and read back a file written by the journal's own writer under a clock stepped
 * by hand.
 */
#include "sim/JournalReader.h"

#include "journal/Journal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace sim;

namespace {

// A station's session: started, connected, Left held (the first write, then
// its repeats folded), a refused stop, a relay, chat, the tick's stop, and
// the guard's stop appended by another process a little out of order.
const char journal[] =
    R"({"kind":"note","time":"2026-12-17T06:47:47.000+01:00","mono_ms":1000,"text":"journal opened"})"
    "\n"
    R"({"kind":"port","time":"2026-12-17T06:47:47.100+01:00","mono_ms":1100,"code":0,"order":"démarrage","cause":"activation","result":"written"})"
    "\n"
    R"({"kind":"port","time":"2026-12-17T06:47:48.100+01:00","mono_ms":2100,"code":1,"order":"connexion","cause":"button","button":"Connexion à la base","result":"written"})"
    "\n"
    R"({"kind":"port","time":"2026-12-17T06:47:49.100+01:00","mono_ms":3100,"code":7,"order":"à gauche","cause":"keyboard","result":"written"})"
    "\n"
    R"({"kind":"port","time":"2026-12-17T06:47:49.117+01:00","mono_ms":3117,"code":7,"order":"à gauche","cause":"keyboard","result":"written","count":59,"last_time":"2026-12-17T06:47:50.100+01:00","last_mono_ms":4100})"
    "\n"
    R"({"kind":"port","time":"2026-12-17T06:47:50.117+01:00","mono_ms":4117,"code":9,"order":"Stop !","cause":"tick","result":"refused","reason":"Broken pipe"})"
    "\n"
    R"({"kind":"relay","time":"2026-12-17T06:47:50.120+01:00","mono_ms":4120,"code":9,"order":"Stop !","cause":"keyboard","server":"192.168.1.20:6711","result":"acknowledged","rtt_ms":2.4})"
    "\n"
    R"({"kind":"chat","time":"2026-12-17T06:47:50.130+01:00","mono_ms":4130,"direction":"sent","peer":"127.0.0.1","nickname":"Tarvel_","text":"{\"code\":5}"})"
    "\n"
    "{not a journal line\n"
    R"({"kind":"port","time":"2026-12-17T06:47:50.200+01:00","mono_ms":4200,"order":"Stop !","result":"written"})"
    "\n"
    R"({"kind":"port","time":"2026-12-17T06:47:51.100+01:00","mono_ms":5100,"code":9,"order":"Stop !","cause":"tick","result":"written"})"
    "\n"
    R"({"kind":"port","time":"2026-12-17T06:47:51.090+01:00","mono_ms":5090,"code":9,"order":"Stop !","cause":"stop-guard","result":"written"})"
    "\n";

// Flattens the orders to seconds and code so one comparison checks times, codes and their order
// together.
std::vector<std::pair<double, int>> timesAndCodes(const JournalOrders &orders)
{
    std::vector<std::pair<double, int>> got;
    for (const TimedCode &code : orders.codes)
        got.emplace_back(code.at.count(), code.code);
    return got;
}

TEST(JournalReader, GivesTheWrittenPortOrdersTimedFromTheFirstAndNamesTheLinesItCannotRead)
{
    const JournalOrders orders = parseJournal(journal);
    // Worked through: mono_ms 1100 is 0 s and 2100 is 1 s; the fold at 3117 gives one entry at its
    // first time, 2.017; the refused write, the relay and the chat give none; 5100 gives 4; the
    // guard's 5090 comes after it, so it is read as 4 rather than 3.99.
    EXPECT_EQ(timesAndCodes(orders),
              (std::vector<std::pair<double, int>>{{0, 0}, {1, 1}, {2, 7}, {2.017, 7}, {4, 9}, {4, 9}}));
    // Both problems are numbered from 1 and count every line, so the unreadable line is 9 and the
    // port line without a code is 10.
    ASSERT_EQ(orders.problems.size(), 2u);
    EXPECT_EQ(orders.problems[0].rfind("line 9: ", 0), 0u) << orders.problems[0];
    EXPECT_EQ(orders.problems[1], "line 10: a port line without a code from 0 to 9");
}

std::vector<std::string> originsOf(const JournalOrders &orders)
{
    std::vector<std::string> got;
    for (const OrderOrigin &origin : orders.origins)
        got.push_back(originText(origin));
    return got;
}

TEST(JournalReader, SaysWhenInTheSessionsTimeOfDayAndWhyEachOrderWasGiven)
{
    // Each origin is the time of day the line records, then its cause, then the button's text if
    // any. The guard's stop keeps its own time here even though its code was moved up to the one
    // before.
    EXPECT_EQ(originsOf(parseJournal(journal)),
              (std::vector<std::string>{"06:47:47.100, activation", "06:47:48.100, button, Connexion à la base",
                                        "06:47:49.100, keyboard", "06:47:49.117, keyboard", "06:47:51.100, tick",
                                        "06:47:51.090, stop-guard"}));
    const char others[] =
        R"({"kind":"port","time":"2026-12-17T09:00:00.250+01:00","mono_ms":10,"code":5,"cause":"relayed","peer":"127.0.0.2","nickname":"Tarvel_","result":"written"})"
        "\n"
        R"({"kind":"port","time":"2026-12-17T09:00:01.000+01:00","mono_ms":760,"code":9,"cause":"link-watchdog","peer":"127.0.0.2","result":"written"})"
        "\n"
        R"({"kind":"port","time":"2026-12-17T09:00:02.000+01:00","mono_ms":1760,"code":9,"cause":"safe-stop","case":"focus-lost","result":"written"})"
        "\n";
    // A relayed order names the peer with its nickname in brackets, a watchdog stop names only the
    // peer, and a safe stop names its case.
    EXPECT_EQ(originsOf(parseJournal(others)), (std::vector<std::string>{"09:00:00.250, relayed, 127.0.0.2 (Tarvel_)",
                                                                         "09:00:01.000, link-watchdog, 127.0.0.2",
                                                                         "09:00:02.000, safe-stop, focus-lost"}));
}

TEST(JournalReader, ReplayedGivesTheSessionsMotion)
{
    const JournalOrders orders = parseJournal(journal);
    // Left held from 2 s to 4 s at 0.3 m/s moves the base 0.6 m from x = 2, and the later stop
    // leaves it Stopped.
    const Pose end = simulate(ArenaSettings{}, orders.codes, Seconds(10));
    // Left held from 2 s to 4 s of the session.
    EXPECT_NEAR(end.position.x, 2 - 0.3 * 2, 1e-9);
    EXPECT_EQ(end.state, BaseState::Stopped);
}

// The times of the writer's lines, moved by hand.
class SteppedClock final : public journal::Clock {
public:
    // The wall time is real, but mono_ms comes from the field, so every line's mono time is set by
    // the test.
    journal::Stamp now() override { return {std::chrono::system_clock::now(), monoMs}; }
    std::int64_t monoMs = 0;
};

// What the station's own writer wrote, read back: the reader looks for the
// names and values the writer writes, and takes a fold as the writer makes it.
TEST(JournalReader, ReadsTheOrdersTheStationsWriterWrote)
{
    using journal::PortOrder;
    QTemporaryDir dir;
    const std::string path = dir.filePath("journal").toStdString();
    {
        SteppedClock clock;
        journal::Journal writer(path, {}, clock);
        // Sets the mono time the next line will carry, then writes that line.
        const auto at = [&](std::int64_t ms, const journal::Entry &entry) {
            clock.monoMs = ms;
            writer.record(entry);
        };
        at(1000, journal::Note{"journal opened"});
        at(1100, PortOrder{0, {.source = OrderSource::Activation}});
        at(2100, PortOrder{1, {.source = OrderSource::Button, .detail = "Connexion à la base"}});
        // Sixty frames in integer steps of 1000 / 60 = 16 ms, 3100 to 4083, which the writer folds
        // after the first.
        for (int frame = 0; frame < 60; ++frame)
            at(3100 + frame * 1000 / 60, PortOrder{7, {.source = OrderSource::Keyboard}});
        // A port order given a reason is a refused write, which the reader leaves out.
        at(4117, PortOrder{9, {.source = OrderSource::Tick}, "Broken pipe"});
        at(4120, journal::RelayOrder{9, {.source = OrderSource::Keyboard}, "192.168.1.20:6711", {}, 2.4});
        at(5100, PortOrder{9, {.source = OrderSource::Tick}});
    }
    // The writer's scope has ended, so the file is read only after the writer is done with it.
    const JournalOrders orders = readJournal(path);
    // Five codes: the fold's first repeat falls at 3116, hence 2.016, and the refused stop and the
    // relay are left out; no line is a problem.
    EXPECT_EQ(timesAndCodes(orders), (std::vector<std::pair<double, int>>{{0, 0}, {1, 1}, {2, 7}, {2.016, 7}, {4, 9}}));
    EXPECT_EQ(orders.problems, std::vector<std::string>{});
}

TEST(JournalReader, ThatCannotBeReadIsRefused)
{
    QTemporaryDir dir;
    // A path that cannot be opened throws instead of returning an empty result.
    EXPECT_THROW(readJournal(dir.filePath("missing").toStdString()), std::runtime_error);
    const std::string path = dir.filePath("journal").toStdString();
    std::ofstream(path) << journal;
    // Read from a file, the sample gives the same six codes as parseJournal gives from the string.
    EXPECT_EQ(readJournal(path).codes.size(), 6u);
}

} // namespace
