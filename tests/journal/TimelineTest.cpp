/*
 * Writes a journal through journal::Journal under a ManualClock, then runs the Python timeline
 * tool on it and checks either its whole printed text or the order codes it keeps. timeline() runs
 * the tool through the shell with stderr merged into stdout, so usage messages are read from the
 * same text as the timeline. The first test also appends damaged and unknown lines after the
 * journal closes, to check that the tool reports each one by line number and carries on. The
 * second runs one journal through a table of filter options, then through three options the tool
 * must reject.
 */
#include "tests/journal/JournalFiles.h"

#include "journal/Journal.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Exit code of the tool, or -1 when it ended by a signal rather than by exiting; out holds stdout
// and stderr together.
struct ToolRun {
    int status;
    std::string out;
};

ToolRun timeline(const std::string &path, const std::string &options = {})
{
    // OPTIONS goes in unquoted so the shell splits several options into separate words, while the
    // path is single-quoted so it stays one word; 2>&1 lets tests find usage messages in out.
    const std::string command = std::string("python3 ") + JOURNAL_TIMELINE + " " + options + " '" + path + "' 2>&1";
    std::FILE *pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0, which is end of file once the tool exits, so out holds
    // everything it printed.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class Timeline : public JournalTest {};

TEST_F(Timeline, ShowsEachEntryOfARealJournalWithItsGapAndCopesWithWhatItCannotRead)
{
    using journal::PortOrder, journal::RelayOrder, journal::ChatLine;
    ManualClock clock;
    // Sets the manual clock before each record so the entry is stamped with the given
    // milliseconds; the expected output places ms 0 at 06:47:47.000, so ms 1500 appears as
    // 06:47:48.500.
    const auto at = [&](std::int64_t ms, journal::Journal &journal, const journal::Entry &entry) {
        clock.set(ms);
        journal.record(entry);
    };
    {
        journal::Journal journal(path(), {}, clock);
        at(0, journal, journal::Note{"journal opened"});
        at(20, journal, PortOrder{0, {.source = OrderSource::Activation}, {}});
        at(1500, journal, PortOrder{1, {.source = OrderSource::Button, .detail = "Connexion à la base"}, {}});
        // 90 frames a sixtieth of a second apart, from 3000 to 4483 ms (89 * 1000 / 60 is 1483 in
        // integer division); the expected output shows the first frame alone, then a line for 60
        // repeats ending at 4000 ms, then one for the remaining 29.
        for (int frame = 0; frame < 90; ++frame)
            at(3000 + frame * 1000 / 60, journal, held(7));
        at(4500, journal, held(9, OrderSource::Tick));
        at(5000, journal, refused(9, "No space left on device"));
        at(6000, journal,
           PortOrder{8, {.source = OrderSource::Relayed, .peer = "127.0.0.2", .nickname = "Tarvel_"}, {}});
        at(7000, journal, RelayOrder{5, {.source = OrderSource::Keyboard}, "192.168.1.20:6711", {}, 2.44});
        at(7200, journal, RelayOrder{5, {.source = OrderSource::Repeat}, "192.168.1.20:6711", "Connection refused", 0});
        at(8000, journal, ChatLine{journal::ChatDirection::Received, "127.0.0.2:6712", "Tarvel_", "ça \"roule\""});
        at(8500, journal,
           journal::RefusedOrder{
               7, {.source = OrderSource::Relayed, .peer = "127.0.0.3", .nickname = "Souris_"}, "Tarvel_ conduit"});
        at(8600, journal, journal::PortLink{true, "serial:/dev/ttyUSB0,9600", "/dev/ttyUSB0: Input/output error"});
        at(9000, journal, journal::PortLink{false, "serial:/dev/ttyUSB0,9600", {}});
    }
    // A line cut by a short write, a kind of a later station, and a last line cut by a crash.
    writeFile(path(), R"({"kind":"port","time":"2026-12-17T06:47:5)");
    writeFile(path(), R"({"kind":"beep","time":"2026-12-17T06:47:56.000+01:00","mono_ms":5009000})"
                      "\n");
    // A whole line of a kind the tool does not know is still shown, with its fields other than
    // kind, time and mono_ms.
    writeFile(path(), R"({"kind":"beep","time":"2026-12-17T06:47:56.000+01:00","mono_ms":5009000,"pitch":440})"
                      "\n");
    // 41 bytes with no newline at the end of the file: the expected output reports this as cut
    // short, not as a line that is not a journal line.
    writeFile(path(), R"({"kind":"port","time":"2026-12-17T06:47:5)");

    const ToolRun run = timeline(path());
    EXPECT_EQ(run.status, 0);
    // The gap column is the time since the previous order ended, and a fold ends at its last
    // repeat: 06:47:51.500 minus 06:47:51.483 gives +0.017. Notes, chat lines, the refused-order
    // line and link lines show no gap.
    EXPECT_EQ(run.out, R"(2026-12-17 (UTC+01:00)
06:47:47.000            note   journal opened
06:47:47.020            port   0 démarrage   activation                         written
06:47:48.500    +1.480  port   1 connexion   button "Connexion à la base"       written
06:47:50.000    +1.500  port   7 à gauche    keyboard                           written
06:47:50.016    +0.016  port   7 à gauche    keyboard                           written  held 60 times until 06:47:51.000
06:47:51.016    +0.016  port   7 à gauche    keyboard                           written  held 29 times until 06:47:51.483
06:47:51.500    +0.017  port   9 Stop !      tick                               written
06:47:52.000    +0.500  port   9 Stop !      keyboard                           refused: No space left on device
06:47:53.000    +1.000  port   8 à droite    relayed from 127.0.0.2 (Tarvel_)   written
06:47:54.000    +1.000  relay  5 en haut     keyboard                           to 192.168.1.20:6711  acknowledged in 2.4 ms
06:47:54.200    +0.200  relay  5 en haut     repeat                             to 192.168.1.20:6711  failed: Connection refused
06:47:55.000            chat   received from 127.0.0.2:6712 as Tarvel_: "ça \"roule\""
06:47:55.500            refused 7 à gauche    relayed from 127.0.0.3 (Souris_)   not carried out: Tarvel_ conduit
06:47:55.600            port   serial:/dev/ttyUSB0,9600 lost: /dev/ttyUSB0: Input/output error
06:47:56.000            port   serial:/dev/ttyUSB0,9600 back
line 16: not a journal line: {"kind":"port","time":"2026-12-17T06:47:5{"kind":"beep","tim
06:47:56.000            beep   (a kind this tool does not know) {"pitch": 440}
line 18: cut short (41 bytes and no end of line): the writer ended while writing it
)");
}

// A server's session: two clients' moves and stops, its own keyboard, a
// chat line; each question keeps only the lines that answer it.
TEST_F(Timeline, KeepsOnlyTheEntriesTheOptionsAskFor)
{
    using journal::PortOrder, journal::ChatLine;
    ManualClock clock;
    {
        journal::Journal journal(path(), {}, clock);
        const auto at = [&](std::int64_t ms, const journal::Entry &entry) {
            clock.set(ms);
            journal.record(entry);
        };
        // Builds a port order relayed from PEER; every one uses the same nickname, so the filters
        // below can tell the two clients apart only by address.
        const auto from = [](std::uint8_t code, const char *peer) {
            return PortOrder{code, {.source = OrderSource::Relayed, .peer = peer, .nickname = "Tarvel_"}, {}};
        };
        // Three identical moves 100 ms apart: the tool shows the first, then a fold of two repeats
        // until 06:47:47.200.
        at(0, from(7, "127.0.0.1"));
        at(100, from(7, "127.0.0.1"));
        at(200, from(7, "127.0.0.1"));
        at(1000, from(9, "127.0.0.1"));
        at(2000, from(5, "127.0.0.12"));
        at(3000, held(8));
        at(4000, ChatLine{journal::ChatDirection::Received, "127.0.0.1:6712", "Tarvel_", "stop"});
        at(5000, from(6, "127.0.0.1"));
        at(6000, held(9, OrderSource::Tick));
    }
    // The +2.000 on the last line counts from held(8) at 3000 ms to 5000 ms, although --peer hides
    // that order, so gaps are measured over the journal and not over the lines shown.
    const std::string movesOf1 = R"(2026-12-17 (UTC+01:00)
06:47:47.000            port   7 à gauche    relayed from 127.0.0.1 (Tarvel_)   written
06:47:47.100    +0.100  port   7 à gauche    relayed from 127.0.0.1 (Tarvel_)   written  held 2 times until 06:47:47.200
06:47:52.000    +2.000  port   6 en bas      relayed from 127.0.0.1 (Tarvel_)   written
)";
    struct Case {
        const char *options;
        std::vector<std::string> codes; // of the orders shown, "chat" for a chat line
    };
    const Case cases[] = {
        {"--peer 127.0.0.1", {"7", "7", "9", "chat", "6"}},
        {"--peer 127.0.0.1:6712", {"chat"}},
        {"--moves", {"7", "7", "5", "8", "6"}},
        {"--kind chat", {"chat"}},
        {"--cause keyboard --cause tick", {"8", "9"}},
        {"--from 06:47:49 --until 06:47:51", {"5", "8", "chat"}},
        {"--from 06:47:47.150 --until 2026-12-17T06:47:47", {"7"}}, // a fold reaching into the range
        {"--until 06:47:46", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        const ToolRun run = timeline(path(), c.options);
        EXPECT_EQ(run.status, 0) << run.out;
        std::vector<std::string> codes;
        std::istringstream lines(run.out);
        // On each port line the order code sits two spaces after "  port ", 9 bytes from where
        // that text starts; relay lines do not match and add nothing.
        for (std::string line; std::getline(lines, line);) {
            if (line.find("  port ") != std::string::npos)
                codes.push_back(line.substr(line.find("  port ") + 9, 1));
            else if (line.find("  chat ") != std::string::npos)
                codes.push_back("chat");
        }
        EXPECT_EQ(codes, c.codes) << run.out;
    }
    EXPECT_EQ(timeline(path(), "--moves --peer 127.0.0.1").out, movesOf1);
    // The tool reads beep lines as an unknown kind, yet rejects beep as a --kind filter, just as
    // it rejects a time written 6:47 or a word in place of a time.
    for (const char *bad : {"--from 6:47", "--until tomorrow", "--kind beep"}) {
        const ToolRun run = timeline(path(), bad);
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_NE(run.out.find("usage:"), std::string::npos) << run.out;
    }
}

} // namespace
