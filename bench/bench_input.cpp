// What one Update costs with the main window in front: on the offscreen
// platform it walks the keys followed from key events; on X11 (run it with
// QT_QPA_PLATFORM=xcb on a display) it is one key-map round trip to the X
// server. With a virtual joystick attached, SDL's joystick update is added.
#include "input/DXInput.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <SDL.h>
#include <benchmark/benchmark.h>

namespace {

void runUpdates(benchmark::State &state)
{
    QWidget window;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) {
        state.SkipWithError("the window did not come to the front");
        return;
    }
    TDXInput input(&window);
    for (auto _ : state) {
        input.Update();
        benchmark::DoNotOptimize(input.States());
    }
}

void BM_Update_Keyboard(benchmark::State &state) { runUpdates(state); }

void BM_Update_KeyboardAndVirtualJoystick(benchmark::State &state)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 32, 1);
    if (index != 0)
        state.SkipWithError("no virtual joystick at position 0");
    else
        runUpdates(state);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace

BENCHMARK(BM_Update_Keyboard);
BENCHMARK(BM_Update_KeyboardAndVirtualJoystick);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
