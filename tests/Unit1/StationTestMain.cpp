#include "TApplication.h"

#include <gtest/gtest.h>

// The window's tests run under the station's own application object, so
// that an error raised in a handler reaches the real error box.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
