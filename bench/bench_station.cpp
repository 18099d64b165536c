// The main window's own costs, the whole window shown: one frame tick in the
// serving state (connected, network mode, "Serveur"; the vertical-blank wait
// off); one frame tick that steers, writing its stop to the port, without
// and with the journal, without and with a pad; one received chat line shown
// in the memo, lines arriving one per pass of the event loop as the message
// server hands them over; and the time from a push of a pad's stick to the
// order on the port, the frame timer running as in use. Run it on a
// display for the X server's share: tests/support/with-xvfb.sh env
// QT_QPA_PLATFORM=xcb build/bench/bench_station
#include "Unit1/Form1.h"
#include "Unit1/view/TDXDraw.h"
#include "Unit1/view/TDXTimer.h"
#include "app/StationJournal.h"
#include "app/TApplication.h"
#include "base/BasePort.h"
#include "base/CommandCodes.h"
#include "base/PortBackends.h"
#include "input/VirtualPad.h"

#include <QEventLoop>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

// Shown and in front; its own timer paused, so only the benchmark ticks.
std::unique_ptr<TForm1> shownStation(benchmark::State &state, BasePort &port)
{
    auto form = std::make_unique<TForm1>(port, 0);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        state.SkipWithError("the window did not come to the front");
    form->DXTimer->SetEnabled(false);
    form->DXDraw->SetWaitVBlank(false);
    return form;
}

void BM_ServingTick(benchmark::State &state)
{
    BasePort port(nullptr);
    const auto form = shownStation(state, port);
    for (QAbstractButton *b : {(QAbstractButton *)form->Button1, (QAbstractButton *)form->RadioButton5,
                               (QAbstractButton *)form->RadioButton1})
        QTest::mouseClick(b, Qt::LeftButton);
    for (auto _ : state) {
        form->DXTimerTimer(1);
        form->DXTimer->SetEnabled(false);
    }
}
BENCHMARK(BM_ServingTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Computer mode, keyboard steering on, nothing held: a stop to the port at
// every frame, folded by the journal when there is one; with a pad attached
// (its stick at rest) when asked.
void BM_SteeringTick(benchmark::State &state)
{
    NullPort backend;
    BasePort port(&backend);
    QTemporaryDir folder;
    std::optional<StationJournal> journal;
    std::optional<BasePort::Listening> journalFollowsPort;
    std::optional<VirtualPad> pad; // before the station, which opens it
    if (state.range(1))
        pad.emplace();
    const auto form = shownStation(state, port);
    if (state.range(0)) {
        journal.emplace(folder.filePath(QStringLiteral("journal.jsonl")).toStdString());
        journal->attach(*form);
        journalFollowsPort.emplace(port, journal->portOrders());
    }
    for (QAbstractButton *b : {(QAbstractButton *)form->Button1, (QAbstractButton *)form->Button12})
        QTest::mouseClick(b, Qt::LeftButton);
    for (auto _ : state) {
        form->DXTimerTimer(1);
        form->DXTimer->SetEnabled(false);
    }
}
BENCHMARK(BM_SteeringTick)
    ->ArgNames({"journal", "pad"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ReceivedChatLine(benchmark::State &state)
{
    BasePort port(nullptr);
    const auto form = shownStation(state, port);
    const QString text = QString::fromUtf8("ligne de discussion, à gauche");
    for (auto _ : state) {
        form->NMMSGServMSG(nullptr, QStringLiteral("Tarvel_"), text);
        QCoreApplication::processEvents();
    }
    QTest::qWait(50); // the last lines shown before the window goes
}
BENCHMARK(BM_ReceivedChatLine)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Tells when the pad's push reached the port: the first left after it.
class LeftStamp final : public PortBackend {
public:
    using Clock = std::chrono::steady_clock;

    std::error_code write(std::uint8_t byte) override
    {
        if (byte == CodeLeft && !reached) {
            reached = Clock::now();
            loop.quit();
        }
        return {};
    }
    std::string description() const override { return "stamp"; }

    std::optional<Clock::time_point> reached;
    QEventLoop loop;
};

// 100 pushes, each at a random moment of the frame, the stick back at rest
// between them; the frame timer paced as in use (the refresh period on the
// offscreen platform, the vertical blank on X11).
void BM_PadPushToPort(benchmark::State &state)
{
    constexpr int pushes = 100;
    VirtualPad pad;
    LeftStamp port;
    BasePort basePort(&port);
    const auto form = shownStation(state, basePort);
    form->DXDraw->SetWaitVBlank(true);
    for (QAbstractButton *b : {(QAbstractButton *)form->Button1, (QAbstractButton *)form->Button12})
        QTest::mouseClick(b, Qt::LeftButton);
    form->DXTimer->SetEnabled(true);
    std::mt19937 random(28);
    std::uniform_int_distribution<int> restMs(40, 57); // two to three frames
    std::vector<double> latenciesMs;
    for (auto _ : state) {
        for (int i = 0; i < pushes; ++i) {
            LeftStamp::Clock::time_point pushed;
            port.reached.reset();
            QTimer::singleShot(restMs(random), [&] {
                pushed = LeftStamp::Clock::now();
                pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
            });
            QTimer giveUp; // this push's own, gone with it
            giveUp.callOnTimeout(&port.loop, &QEventLoop::quit);
            giveUp.start(1000);
            port.loop.exec();
            pad.setAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
            if (!port.reached) {
                state.SkipWithError("a push never reached the port within 1 s");
                break;
            }
            latenciesMs.push_back(std::chrono::duration<double, std::milli>(*port.reached - pushed).count());
        }
    }
    if (latenciesMs.empty())
        return;
    std::sort(latenciesMs.begin(), latenciesMs.end());
    state.counters["median_ms"] = latenciesMs[latenciesMs.size() / 2];
    state.counters["largest_ms"] = latenciesMs.back();
}
BENCHMARK(BM_PadPushToPort)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
