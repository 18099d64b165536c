#pragma once

#include "posix/FdHandle.h"

#include <QSocketNotifier>

#include <memory>

// While it lives, SIGINT and SIGTERM quit the application's event loop
// instead of killing the process, so that everything on the stack (the
// message server with its served connections) is taken down in order.
class QuitOnSignal {
public:
    QuitOnSignal();
    ~QuitOnSignal();
    QuitOnSignal(const QuitOnSignal &) = delete;
    QuitOnSignal &operator=(const QuitOnSignal &) = delete;

private:
    FdHandle readEnd_;
    FdHandle writeEnd_;
    std::unique_ptr<QSocketNotifier> notifier_;
};
