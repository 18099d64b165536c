/*
 * Turns SIGINT and SIGTERM into a quit of the Qt event loop with a pipe: the handler only writes
 * one byte, and a QSocketNotifier on the read end calls QCoreApplication::quit. The constructor
 * creates the pipe and the notifier before installing the handler; the destructor restores the
 * default handlers first.
 */
#include "msg/QuitOnSignal.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int quitSignals[] = {SIGINT, SIGTERM};

// A signal handler may only write; the event loop reads the other end.
int quitPipeWriteEnd = -1;

extern "C" void wakeEventLoop(int)
{
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(quitPipeWriteEnd, &byte, 1);
    errno = saved;
}

void handleQuitSignals(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace

QuitOnSignal::QuitOnSignal()
{
    int ends[2];
    // Non-blocking, so the handler never blocks on a full pipe; a byte that does not fit is not
    // needed, since one unread byte already wakes the loop.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("basestation-msg: no pipe for the quit signals (errno %d)", errno);
    readEnd_.reset(ends[0]);
    writeEnd_.reset(ends[1]);
    quitPipeWriteEnd = writeEnd_.get();
    notifier_ = std::make_unique<QSocketNotifier>(qintptr(readEnd_.get()), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    handleQuitSignals(wakeEventLoop);
}

QuitOnSignal::~QuitOnSignal()
{
    // Default handlers come back before the notifier and the pipe go, so no later signal writes to
    // a closed descriptor.
    handleQuitSignals(SIG_DFL);
    notifier_.reset();
    quitPipeWriteEnd = -1;
}
