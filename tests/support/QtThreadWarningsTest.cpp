#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>

// A timer of the test's thread started from another one: Qt's warning fails the test.
TEST(QtThreadWarnings, FailTheTestThatCausedThem)
{
    QTimer timer;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([&] { timer.start(1000); }).join(),
                                           "Timers cannot be started from another thread");
}

// Qt's other warnings are no failure.
TEST(QtThreadWarnings, LeaveOtherWarningsAlone)
{
    qWarning("a warning of no thread");
    SUCCEED();
}
