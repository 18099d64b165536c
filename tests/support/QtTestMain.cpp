#include <QApplication>
#include <gtest/gtest.h>

// A QApplication for the whole test program, headless unless the test's
// environment names a platform (the X11 tests run under their own Xvfb).
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
