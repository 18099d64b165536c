#include "tests/support/QtThreadWarnings.h"

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler qtHandler = nullptr;

// Every such warning of Qt's names the other thread in one of these words
// ("Timers cannot be started from another thread", "Cannot create children
// for a parent that is in a different thread", ...).
bool isThreadWarning(const QString &message)
{
    return message.contains(QLatin1String("another thread")) || message.contains(QLatin1String("different thread"));
}

void failThreadWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg || !isThreadWarning(message)) {
        qtHandler(type, context, message);
        return;
    }
    // Outside a test (before the first, after the last) there is nothing to
    // fail but the program.
    if (!testing::UnitTest::GetInstance()->current_test_info()) {
        std::fprintf(stderr, "Qt, outside any test: %s\n", qPrintable(message));
        std::abort();
    }
    ADD_FAILURE() << "Qt: " << message.toStdString();
}

} // namespace

void failOnQtThreadWarnings() { qtHandler = qInstallMessageHandler(failThreadWarnings); }
