/*
 * Drives two stations, one serving and one its client, through thousands of button clicks and chat
 * lines. It then checks that the server's port got every command code and its memo every chat
 * line, once each and in sending order, with no message box shown. firstDifference turns a
 * mismatch into a short report of where the two sequences part. The run's message rate is printed
 * and recorded as test properties.
 */
#include "tests/Unit1/TwoStations.h"
#include "tests/support/MessageBoxCatcher.h"

#include <QElapsedTimer>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Every click relays: the codes cycle, so each differs from the last one relayed.
struct Arrow {
    // Pointer to the TForm1 button to click, and the code its click must put on the server's port.
    QPushButton *TForm1::*button;
    std::uint8_t code;
};
// Five codes, 5 to 9, taken in turn, so neighbours always differ, including the 9 followed by 5 on
// the wrap.
const Arrow arrows[] = {
    {&TForm1::Button6, 5}, {&TForm1::Button9, 6}, {&TForm1::Button7, 7}, {&TForm1::Button8, 8}, {&TForm1::Button10, 9},
};

// Instrumented builds run about six times slower: a fifth of the run keeps them well inside CI's time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int commandCount = 2000;
constexpr int chatLineCount = 200;
#else
constexpr int commandCount = 10000;
constexpr int chatLineCount = 1000;
#endif
// Ten seconds for everything sent to arrive after the last click.
constexpr int arrivalWaitMs = 10000;

// Where two sequences part first, said so that a lost, doubled or moved
// message can be told apart; empty when they are equal.
template <typename T, typename Show>
std::string firstDifference(const std::vector<T> &sent, const std::vector<T> &arrived, Show show)
{
    // Walks both sequences while equal; if both run out together they match. Otherwise the report
    // gives both sizes, the index and the next four pairs, with - where a sequence has ended: sent
    // 5 6 7 against arrived 5 7 gives "3 sent, 2 arrived; first difference at 1: [6 / 7] [7 / -]
    // [- / -] [- / -]".
    size_t i = 0;
    while (i < sent.size() && i < arrived.size() && sent[i] == arrived[i])
        ++i;
    if (i == sent.size() && i == arrived.size())
        return {};
    std::string report = std::to_string(sent.size()) + " sent, " + std::to_string(arrived.size())
                         + " arrived; first difference at " + std::to_string(i) + ":";
    for (size_t j = i; j < i + 4; ++j)
        report += " [" + (j < sent.size() ? show(sent[j]) : "-") + " / " + (j < arrived.size() ? show(arrived[j]) : "-")
                  + "]";
    return report;
}

std::string showCode(std::uint8_t code) { return std::to_string(code); }
std::string showLine(const QString &line) { return line.toStdString(); }

// Only the clicks relay: keyboard steering stays off on the client.
class Soak : public TwoStations {
protected:
    // Makes one station the server and the other its client before each test.
    void SetUp() override
    {
        TwoStations::SetUp();
        serve(*server);
        beClient(*client, false);
        port.take();
    }

    void chat(const QString &text) { TwoStations::chat(*client, text); }
    QStringList serverMemo() const { return memoShown(*server); }
};

TEST_F(Soak, EveryCommandAndChatLineArrivesOnceAndInOrder)
{
    MessageBoxCatcher boxes;
    std::vector<std::uint8_t> commands;
    QStringList lines;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < commandCount; ++i) {
        const Arrow &arrow = arrows[i % std::size(arrows)];
        // Clicks the client's button through the member pointer.
        click(client.get()->*arrow.button);
        commands.push_back(arrow.code);
        // A chat line every commandCount / chatLineCount clicks, 10 in both builds, starting with
        // the first click, so exactly chatLineCount lines go out.
        if (i % (commandCount / chatLineCount) == 0) {
            const QString text = QString::fromUtf8("ligne %1, à gauche").arg(lines.size());
            chat(text);
            // The server's memo shows each line after the sender's prefix.
            lines << QStringLiteral("Tarvel_ :: ") + text;
        }
    }
    // Waits only until enough has arrived; the exact comparison follows.
    const bool allArrived = QTest::qWaitFor(
        [&] { return port.bytes.size() >= commands.size() && serverMemo().size() >= lines.size(); }, arrivalWaitMs);
    // The time covers both sending and arrival.
    const double seconds = clock.nsecsElapsed() / 1e9;

    const std::vector<QString> sentLines(lines.begin(), lines.end());
    const QStringList memo = serverMemo();
    EXPECT_TRUE(allArrived);
    EXPECT_EQ(firstDifference(commands, port.bytes, showCode), "");
    EXPECT_EQ(firstDifference(sentLines, std::vector<QString>(memo.begin(), memo.end()), showLine), "");
    EXPECT_EQ(boxes.boxes.size(), 0) << boxes.boxes.value(0).text.toStdString();

    const int messages = commandCount + chatLineCount;
    std::printf("soak: %d messages (%d commands, %d chat lines) in %.2f s, %.0f messages/s\n", messages, commandCount,
                chatLineCount, seconds, messages / seconds);
    // Stored as properties in the test report.
    RecordProperty("messages", messages);
    RecordProperty("milliseconds", int(seconds * 1000));
}

} // namespace
