// The main window's own costs, the whole window shown: one frame tick in the
// serving state (connected, network mode, "Serveur"; the vertical-blank wait
// off); one frame tick that steers, writing its stop to the port, without
// and with the journal; and one received chat line shown in the memo, lines arriving one per
// pass of the event loop as the message server hands them over. Run it on a
// display for the X server's share: tests/support/with-xvfb.sh env
// QT_QPA_PLATFORM=xcb build/bench/bench_station
#include "Unit1/Form1.h"
#include "Unit1/view/TDXDraw.h"
#include "Unit1/view/TDXTimer.h"
#include "app/StationJournal.h"
#include "app/TApplication.h"
#include "base/BasePort.h"
#include "base/PortBackends.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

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
// every frame, folded by the journal when there is one (argument 1).
void BM_SteeringTick(benchmark::State &state)
{
    NullPort backend;
    BasePort port(&backend);
    QTemporaryDir folder;
    std::optional<StationJournal> journal;
    std::optional<BasePort::Listening> journalFollowsPort;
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
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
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
