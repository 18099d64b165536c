#include "cli/CommandLine.h"
#include "cli/DisplayStart.h"
#include "posix/LogLine.h"
#include "sim/CodeReader.h"
#include "sim/JournalReader.h"
#include "sim/PoseLog.h"
#include "sim/ReplayFeeder.h"
#include "sim/SimClock.h"
#include "sim/SimOptions.h"
#include "sim/SimPort.h"
#include "sim/SimWindow.h"
#include "sim/SimulatedBase.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace sim;

namespace {

// Bytes that are no order are named one by one up to this many, then only
// counted, so that a wrong file piped in does not bury everything else.
constexpr int namedBadBytes = 10;
constexpr std::size_t namedJournalProblems = 5;

// What comes from the station's side of the cable, told to the base and the window.
ReaderEvents readerEvents(SimulatedBase &base, const SimClock &clock, SimWindow &window, const std::string &source)
{
    // All of them run on the reader's one thread.
    auto badBytes = std::make_shared<int>(0);
    auto gone = std::make_shared<bool>(false);
    ReaderEvents events;
    events.code = [&base, &clock, &window, gone](std::uint8_t code, SimClock::Clock::time_point at) {
        base.apply(code, clock.at(at));
        window.showSoon();
        if (*gone) {
            *gone = false;
            window.setStation(QStringLiteral("présente"));
            window.say(QStringLiteral("une station est là"));
        }
    };
    events.badByte = [&window, badBytes](std::uint8_t byte) {
        if (++*badBytes <= namedBadBytes)
            window.say(QStringLiteral("octet %1 ignoré : ce n'est pas un ordre (0 à 9)").arg(byte));
        if (*badBytes == namedBadBytes)
            window.say(QStringLiteral("les octets ignorés suivants ne sont plus que comptés"));
    };
    events.ended = [&base, &clock, &window, badBytes, gone, source] {
        *gone = true;
        if (*badBytes > namedBadBytes)
            window.say(QStringLiteral("%1 octets ignorés en tout").arg(*badBytes));
        window.setStation(QStringLiteral("partie"));
        window.say(QStringLiteral("station partie (fin de %1) : la base garde son dernier ordre, %2")
                       .arg(QString::fromStdString(source), orderText(base.sample(clock.now()).pose.code)));
    };
    events.failed = [&window, source](const std::string &reason) {
        window.setStation(QStringLiteral("perdue"));
        window.say(QStringLiteral("lecture de %1 impossible (%2) : plus aucun ordre n'arrivera, la base garde le "
                                  "dernier")
                       .arg(QString::fromStdString(source), QString::fromStdString(reason)));
    };
    return events;
}

// A replay on the offscreen platform has nobody to show its end to: it ends
// once its last order is played and the base has come to rest (at once
// when it wanders, which it would do for ever).
void endReplay(SimulatedBase &base, const SimClock &clock, SimWindow &window, std::size_t played)
{
    window.say(QStringLiteral("rejeu terminé : %1 ordres joués").arg(played));
    window.setStation(QStringLiteral("rejeu terminé"));
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    const Seconds now = clock.now();
    const Seconds rest = std::max(now, base.restsAt(now).value_or(now));
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(clock.when(rest) - SimClock::Clock::now());
    QTimer::singleShot(std::max(wait, std::chrono::milliseconds(0)), &window, [&base, &clock] {
        base.tick(clock.now());
        QApplication::quit();
    });
}

void sayJournalProblems(SimWindow &window, const JournalOrders &journal)
{
    for (std::size_t i = 0; i < std::min(journal.problems.size(), namedJournalProblems); ++i)
        window.say(QStringLiteral("journal, %1 : ignorée").arg(QString::fromStdString(journal.problems[i])));
    if (journal.problems.size() > namedJournalProblems)
        window.say(QStringLiteral("journal : %1 lignes ignorées en tout").arg(journal.problems.size()));
}

// Clear of the station that started the simulator, in the top-left corner:
// once shown, when the window's frame has its size.
void standInBottomRightCorner(QWidget &window)
{
    const QRect area = window.screen()->availableGeometry();
    const QSize outer = window.frameGeometry().size();
    window.move(area.x() + std::max(0, area.width() - outer.width()),
                area.y() + std::max(0, area.height() - outer.height()));
}

} // namespace

int main(int argc, char **argv)
{
    setLogName("basestation-sim");
    cli::treatBrokenPipesAsErrors();
    const ParsedSimCommandLine parsed = parseSimCommandLine(cli::argumentList(argc, argv));
    if (!parsed.options)
        return cli::exitAfterPrinting(parsed.output, parsed.exitCode);
    const SimOptions &options = *parsed.options;
    const bool replays = !options.journal.empty();

    // Had before any window opens, so that a bad one fails at once, also
    // without a display.
    std::optional<CodeInput> input;
    std::optional<JournalOrders> journal;
    std::optional<PoseLog> pose;
    try {
        if (replays)
            journal = readJournal(options.journal);
        else
            input = openCodeInput(options.input);
        if (!options.poseFile.empty())
            pose = PoseLog::open(options.poseFile);
    } catch (const InputError &error) {
        logLine("%s", error.what());
        return cli::usageErrorStatus;
    }

    const std::unique_ptr<QApplication> app = cli::startOnDisplay<QApplication>(argc, argv, "try -platform offscreen");

    const SimClock clock(replays ? options.speedUp : 1);
    SimWindow *shown = nullptr;
    SimulatedBase base(options.arena, pose ? &*pose : nullptr, [&shown](Wall wall) {
        if (shown)
            shown->say(wallMessage(wall));
    });
    const QString source =
        replays ? QStringLiteral("rejeu de %1 (× %2)").arg(QString::fromStdString(options.journal)).arg(options.speedUp)
                : QString::fromStdString(input->name);
    SimWindow window(base, clock, options.arena, source);
    shown = &window;
    window.show();
    if (options.besideStation)
        standInBottomRightCorner(window);

    std::unique_ptr<CodeReader> reader;
    std::unique_ptr<ReplayFeeder> feeder;
    if (replays) {
        sayJournalProblems(window, *journal);
        window.setStation(QStringLiteral("rejeu"));
        const std::size_t count = journal->codes.size();
        // The feeder plays the codes in order, one at a time, on its thread.
        feeder = std::make_unique<ReplayFeeder>(
            journal->codes, clock,
            [&base, &window, &origins = journal->origins, played = std::size_t(0)](const TimedCode &code) mutable {
                base.apply(code.code, code.at);
                window.showOrigin(QString::fromStdString(originText(origins[played++])));
                window.showSoon();
            },
            [&base, &clock, &window, count] {
                QMetaObject::invokeMethod(
                    &window, [&base, &clock, &window, count] { endReplay(base, clock, window, count); },
                    Qt::QueuedConnection);
            });
    } else {
        const std::string name = input->name;
        reader = std::make_unique<CodeReader>(std::move(*input), readerEvents(base, clock, window, name));
    }
    base.begin();
    tellStarterSimulatorRuns();
    return app->exec();
}
