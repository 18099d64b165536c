#pragma once

#include "tests/support/QtThreadWarnings.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

// Runs every test of the program under an application object of type App,
// headless unless the environment names a platform (the X11 tests run under
// a private Xvfb), with Qt's warnings of an object used from another thread
// as failures.
template <class App>
int runAllTests(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    failOnQtThreadWarnings();
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
