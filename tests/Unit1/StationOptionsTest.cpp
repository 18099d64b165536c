// The station's command line: the link timeout and the printed layout.
#include "StationOptions.h"

#include <gtest/gtest.h>

namespace {

// Puts a program name in front of the given options, as argv would have it, so that each test
// lists only the options it checks.
ParsedCommandLine parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("basestation"));
    return parseCommandLine(arguments);
}

TEST(StationOptions, TheLinkTimeoutIsOffUnlessGivenInMilliseconds)
{
    EXPECT_EQ(parse({}).options->linkTimeoutMs, 0);
    EXPECT_EQ(parse({"--link-timeout", "500"}).options->linkTimeoutMs, 500);
    EXPECT_EQ(parse({"--link-timeout=3600000"}).options->linkTimeoutMs, 3600000);
    // Each rejected value must leave no options, exit code 2 and the "bad --link-timeout" message:
    // zero, a negative, a word, one past 3600000 (an hour in milliseconds), a fraction and an
    // empty string.
    for (const char *bad : {"0", "-5", "abc", "3600001", "1.5", ""}) {
        SCOPED_TRACE(bad);
        const ParsedCommandLine parsed = parse({"--link-timeout", bad});
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_TRUE(parsed.output.contains(QStringLiteral("bad --link-timeout"))) << parsed.output.toStdString();
    }
}

TEST(StationOptions, PrintLayoutPrintsTheCentresAndExits)
{
    // Printing the layout ends the run with success and no options; each output line is a name and
    // its centre, DXDraw first.
    const ParsedCommandLine parsed = parse({"--print-layout"});
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, 0);
    EXPECT_TRUE(parsed.output.startsWith(QStringLiteral("DXDraw 240 205\n")));
    EXPECT_TRUE(parsed.output.contains(QStringLiteral("\nButton1 668 44\n")));
}

} // namespace
