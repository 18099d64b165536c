// The frame tick's own cost, without the vertical-blank wait: clear, draw
// the picture, five overlay lines, present into the window (offscreen).

#include "Unit1/view/TDXDraw.h"
#include "Unit1/view/TDXImageList.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

// A shown, exposed view with the vertical-blank wait turned off, and the image list the benchmarks
// draw from; each benchmark builds its own.
struct ShownView {
    ShownView()
    {
        view.SetWaitVBlank(false);
        view.show();
        // an unexposed window takes no repaint, and the present would cost nothing
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("bench_view: the view was not exposed");
    }
    TDXDraw view;
    // Declared after view, so the list is built with a view that already exists and is destroyed
    // before it.
    TDXImageList images{&view};
};

// Sets the brush, colour and size before any text, so every call starts from the same canvas
// state; Release comes after all five lines.
void overlay(TDXCanvas &canvas)
{
    canvas.SetBrushClear();
    canvas.SetFontColor(qRgb(255, 255, 255));
    canvas.SetFontSize(8);
    canvas.TextOut(1, 1, QStringLiteral("DxDraw: Initialised."));
    canvas.TextOut(1, 20, QStringLiteral("X:149  Y:240"));
    canvas.TextOut(1, 50, QStringLiteral("Base: Dé-Connecté"));
    canvas.TextOut(1, 65, QStringLiteral("DxInput: à gauche"));
    canvas.TextOut(1, 396, QStringLiteral("RESEAU [Client]: Cet ordinateur controle maintenant la base..."));
    canvas.Release();
}

void BM_FrameWithoutVBlank(benchmark::State &state)
{
    ShownView s;
    for (auto _ : state) {
        // SkipWithError does not leave the loop: the rest of this iteration still runs, and the
        // loop ends at its next check.
        if (!s.view.CanDraw())
            state.SkipWithError("view not drawable");
        s.view.Fill(0);
        s.images.Item(0).Draw(s.view.Surface(), 149, 240, 0);
        overlay(s.view.Canvas());
        s.view.Flip();
    }
}
// Five repetitions, reported only as aggregates over them, in microseconds.
BENCHMARK(BM_FrameWithoutVBlank)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ClearAndDrawPicture(benchmark::State &state)
{
    ShownView s;
    for (auto _ : state) {
        s.view.Fill(0);
        s.images.Item(0).Draw(s.view.Surface(), 149, 240, 0);
        // Keeps the surface's pixels observed, so the fill and draw are not treated as unused
        // work.
        benchmark::DoNotOptimize(s.view.Surface().constBits());
    }
}
BENCHMARK(BM_ClearAndDrawPicture)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Overlay(benchmark::State &state)
{
    ShownView s;
    for (auto _ : state)
        overlay(s.view.Canvas());
}
BENCHMARK(BM_Overlay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_Present(benchmark::State &state)
{
    ShownView s;
    // Presents the same unchanged surface each time, so only the present is timed.
    for (auto _ : state)
        s.view.Flip();
}
BENCHMARK(BM_Present)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // A platform the caller sets wins; this must be set before QApplication reads it.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication takes the options it knows out of argc and argv first, so the benchmark library
    // parses only what is left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
