// Ticks per second against the screen's refresh rate and the CPU the
// process uses while they run, then, on X11, the same with the application
// inactive. A real view and frame timer; each tick clears, draws and presents
// with the vertical-blank wait.
//   with-xvfb.sh env QT_QPA_PLATFORM=xcb bench_view_pacing [ACTIVE_S [INACTIVE_S]]

#include "Unit1/view/TDXDraw.h"
#include "Unit1/view/TDXImageList.h"
#include "Unit1/view/TDXTimer.h"

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// User plus system time of the whole process. The seconds and microseconds are summed apart: for
// example 1 s 600000 µs plus 0 s 500000 µs gives 1 + 1.1 = 2.1 s.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Sample {
    int ticks;
    double wallSeconds;
    double cpuSeconds;
};

// Takes ticks by reference, so the value read after the loop includes every tick the timer added
// while the loop ran. It returns only the differences over the span.
Sample measure(const int &ticks, int seconds)
{
    const int ticksBefore = ticks;
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // the program's own event loop, as in the station: QTest::qWait would poll
    QEventLoop loop;
    // The wall time is measured on its own from steady_clock, so the reported rate divides by the
    // span that actually passed, not by the requested seconds.
    QTimer::singleShot(seconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {ticks - ticksBefore, wall.count(), cpuSeconds() - cpuBefore};
}

// What another program does when the operator activates it.
void focusRootWindow()
{
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // The root window of the connection's first screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, root, XCB_CURRENT_TIME);
    // The reply blocks until the server has answered. Requests are handled in order, so the focus
    // change is done before the connection closes. The reply is allocated by the library and freed
    // here.
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    xcb_disconnect(other);
}

void report(const char *phase, const Sample &s)
{
    // The CPU share is CPU seconds over wall seconds: 0.5 s of CPU in 5 s prints 10.0 %.
    std::printf("%-9s %6d ticks in %.2f s = %7.2f ticks/s, CPU %5.1f %% of one core\n", phase, s.ticks, s.wallSeconds,
                s.ticks / s.wallSeconds, 100.0 * s.cpuSeconds / s.wallSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The spans default to 5 s active and 3 s inactive.
    const int activeSeconds = argc > 1 ? std::atoi(argv[1]) : 5;
    const int inactiveSeconds = argc > 2 ? std::atoi(argv[2]) : 3;

    TDXDraw view;
    TDXImageList images(&view);
    TDXTimer timer;
    int ticks = 0;
    timer.OnTimer = [&](int) {
        timer.SetEnabled(false);
        // A tick is counted only when the view could draw, so ticks counts presented frames.
        if (view.CanDraw()) {
            view.Fill(0);
            images.Item(0).Draw(view.Surface(), 149, 240, 0);
            view.Flip();
            ++ticks;
        }
        timer.SetEnabled(true);
    };
    view.show();
    view.activateWindow();
    // The active phase needs the application active first; otherwise the program exits with 1.
    if (!QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })) {
        std::fprintf(stderr, "bench_view_pacing: the window did not become active\n");
        return 1;
    }
    const double refreshHz = view.screen()->refreshRate();
    std::printf("platform %s, screen refresh %.2f Hz\n", qPrintable(QGuiApplication::platformName()), refreshHz);
    const Sample active = measure(ticks, activeSeconds);
    report("active", active);
    // Ticks per second over the refresh rate: 300 ticks in 5 s at 60 Hz gives 1.0000, one present
    // per refresh.
    std::printf("ticks per refresh: %.4f\n", active.ticks / active.wallSeconds / refreshHz);

    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::printf("inactive: needs X11 (another client takes the focus there)\n");
        return 0;
    }
    // The focus is taken by a separate X connection, so the application is deactivated by another
    // client.
    focusRootWindow();
    if (!QTest::qWaitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; })) {
        std::fprintf(stderr, "bench_view_pacing: the application stayed active\n");
        return 1;
    }
    // ticks keeps its count from the active phase; measure subtracts it.
    report("inactive", measure(ticks, inactiveSeconds));
    return 0;
}
