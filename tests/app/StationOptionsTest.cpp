// The station's command line: its own options, the link timeout, the
// printed layout, and Qt's standard options beside them.
#include "app/StationOptions.h"
#include "ProjectVersion.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace {

// parseCommandLine takes the full argument list with the program name first, as in argv;
// prepending it lets each test give only what follows.
ParsedCommandLine parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("basestation"));
    return parseCommandLine(arguments);
}

// The standard options of Qt programs on Linux, from Qt's documentation of
// QGuiApplication and QApplication, written out here apart from the
// station's own table; a value follows those that take one.
const QStringList qtOptionCases[] = {
    {"-platform", "offscreen"},
    {"--platform", "xcb"},
    {"-platformpluginpath", "/tmp"},
    {"-platformtheme", "gtk3"},
    {"-plugin", "evdevkeyboard"},
    {"-session", "id_key"},
    {"-qmljsdebugger=port:3768"},
    {"-qwindowgeometry", "100x100+0+0"},
    {"-qwindowtitle", "Base"},
    {"-qwindowicon", "/tmp/icon.png"},
    {"-style", "fusion"},
    {"-style=fusion"},
    {"--style", "fusion"},
    {"-stylesheet", "/tmp/look.qss"},
    {"-reverse"},
    {"-widgetcount"},
    {"-testability"},
    {"-display", ":3"},
    {"-geometry", "100x100+0+0"},
    {"-title", "Base"},
    {"-icon", "/tmp/icon.png"},
    {"-name", "base"},
    {"-visual", "0x21"},
    {"-nograb"},
    {"-dograb"},
};

// Each Qt option, alone or with its value, goes before and then after a fixed set of station
// options, and in both orders the station's values must come through; serverPort must stay at
// 6711, its value when --server-port is not given.
TEST(StationOptions, QtsOwnOptionsAreAcceptedBesideTheStations)
{
    for (const QStringList &qt : qtOptionCases) {
        SCOPED_TRACE(qt.join(' ').toStdString());
        // Before and after the station's options: a value of Qt's must not
        // be taken for an argument, nor hide the station's options.
        for (const bool qtFirst : {true, false}) {
            const QStringList station = {"--port", "trace:/tmp/orders", "-listen-port", "6712", "--safe-stop"};
            // QStringList's + joins the lists, as -style fusion --port trace:/tmp/orders and so
            // on, or the same with the Qt pair last; the station options mix double and single
            // dashes.
            const ParsedCommandLine parsed = parse(qtFirst ? qt + station : station + qt);
            ASSERT_TRUE(parsed.options) << parsed.output.toStdString();
            EXPECT_EQ(parsed.options->portSpec, QStringLiteral("trace:/tmp/orders"));
            EXPECT_EQ(parsed.options->listenPort, 6712);
            EXPECT_EQ(parsed.options->serverPort, 6711);
            EXPECT_TRUE(parsed.options->safeStop);
        }
    }
}

TEST(StationOptions, UnknownOptionsAndArgumentsAreStillRefused)
{
    // Refused are unknown options in both spellings, a short -s, Qt's -style and the station's
    // --port without their values, and a bare word such as fusion that no option takes.
    const QStringList cases[] = {{"-frobnicate"}, {"--frobnicate"}, {"-s"}, {"-style"}, {"fusion"}, {"--port"}};
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ParsedCommandLine parsed = parse(arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_TRUE(parsed.output.startsWith("basestation: ")) << parsed.output.toStdString();
        EXPECT_TRUE(parsed.output.endsWith("Try 'basestation --help'.\n")) << parsed.output.toStdString();
    }
}

TEST(StationOptions, HelpListsTheStationsOptionsAndVersionIsTheProjects)
{
    // Both spellings of help give exit code 0 and no options; each own option is looked for by
    // substring anywhere in the help text.
    for (const QString &option : {QStringLiteral("-h"), QStringLiteral("--help")}) {
        const ParsedCommandLine help = parse({option});
        EXPECT_FALSE(help.options);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.output.startsWith("Usage: basestation [options]\n")) << help.output.toStdString();
        for (const char *own : {"--port", "--listen-port", "--listen-address", "--allow", "--server-port",
                                "--safe-stop", "--link-timeout", "--send-timeout", "--print-layout", "--version"})
            EXPECT_TRUE(help.output.contains(own)) << own;
        // Qt's options are documented with Qt, not in the station's help.
        EXPECT_FALSE(help.output.contains("platform")) << help.output.toStdString();
    }

    const ParsedCommandLine version = parse({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, QStringLiteral("basestation %1\n").arg(QLatin1String(projectVersion)));
}

// 0 means off; a given value is in milliseconds, as a separate argument or after =, and 3600000
// (one hour) is accepted while the out-of-range test refuses 3600001.
TEST(StationOptions, TheLinkTimeoutIsOffUnlessGivenInMilliseconds)
{
    EXPECT_EQ(parse({}).options->linkTimeoutMs, 0);
    EXPECT_EQ(parse({"--link-timeout", "500"}).options->linkTimeoutMs, 500);
    EXPECT_EQ(parse({"--link-timeout=3600000"}).options->linkTimeoutMs, 3600000);
}

// Unbounded as the design has it, bounded by the safe stop, or as told.
TEST(StationOptions, SendsAreBoundedByTheSafeStopOrAsTold)
{
    EXPECT_EQ(parse({}).options->sendTimeoutMs, 0);
    // --safe-stop alone bounds sends at 1000 ms; an explicit --send-timeout replaces that bound,
    // here 300 after --safe-stop, and also works without it.
    EXPECT_EQ(parse({"--safe-stop"}).options->sendTimeoutMs, 1000);
    EXPECT_EQ(parse({"--safe-stop", "--send-timeout", "300"}).options->sendTimeoutMs, 300);
    EXPECT_EQ(parse({"--send-timeout=2500"}).options->sendTimeoutMs, 2500);
}

TEST(StationOptions, ATimeOutOfRangeIsABadCommandLine)
{
    // Both time options share one range check: zero, a negative, a non-number, 3600001, a fraction
    // and an empty value each give exit code 2 and a message containing bad and the option name.
    for (const char *option : {"--link-timeout", "--send-timeout"})
        for (const char *bad : {"0", "-5", "abc", "3600001", "1.5", ""}) {
            SCOPED_TRACE(std::string(option) + " " + bad);
            const ParsedCommandLine parsed = parse({option, bad});
            EXPECT_FALSE(parsed.options);
            EXPECT_EQ(parsed.exitCode, 2);
            EXPECT_TRUE(parsed.output.contains(QStringLiteral("bad %1").arg(QLatin1String(option))))
                << parsed.output.toStdString();
        }
}

TEST(StationOptions, PadOptionsAreTakenAsGiven)
{
    const PadSettings none = parse({}).options->pads;
    EXPECT_TRUE(none.choice.isEmpty());
    EXPECT_EQ(none.enableButton, PadSettings::noButton);
    EXPECT_EQ(none.stopButton, PadSettings::noButton);
    EXPECT_FALSE(none.hotplug);
    // Buttons are given by name and stored as numbers, in both the separate-value and = forms.
    const PadSettings all = parse({"--joystick", "Xbox", "--gamepad-mappings", "/tmp/db.txt", "--enable-button",
                                   "leftshoulder", "--stop-button=b", "--joystick-hotplug"})
                                .options->pads;
    EXPECT_EQ(all.choice, QStringLiteral("Xbox"));
    EXPECT_EQ(all.mappingsFile, QStringLiteral("/tmp/db.txt"));
    EXPECT_EQ(all.enableButton, 9); // SDL's number of leftshoulder
    EXPECT_EQ(all.stopButton, 1);   // and of b
    EXPECT_TRUE(all.hotplug);
}

TEST(StationOptions, ABadPadOptionIsABadCommandLine)
{
    // Each case pairs arguments with a piece of the message they must give, matched by substring;
    // empty values are quoted as '', and one button named for both enable and stop is refused.
    const struct {
        QStringList arguments;
        const char *said;
    } cases[] = {
        {{"--enable-button", "trigger"}, "bad --enable-button 'trigger'"},
        {{"--stop-button", ""}, "bad --stop-button ''"},
        {{"--enable-button", "a", "--stop-button", "a"}, "name the same button"},
        {{"--joystick", ""}, "bad --joystick ''"},
        {{"--gamepad-mappings="}, "bad --gamepad-mappings ''"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ParsedCommandLine parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.exitCode, 2);
        EXPECT_TRUE(parsed.output.contains(QLatin1String(c.said))) << parsed.output.toStdString();
    }
}

TEST(StationOptions, PrintLayoutPrintsTheCentresAndExits)
{
    // --print-layout is handled while parsing: exit code 0, no options, and lines of a name and
    // two numbers, starting with DXDraw.
    const ParsedCommandLine parsed = parse({"--print-layout"});
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, 0);
    EXPECT_TRUE(parsed.output.startsWith(QStringLiteral("DXDraw 240 205\n")));
    EXPECT_TRUE(parsed.output.contains(QStringLiteral("\nButton1 668 44\n")));
}

in_addr_t ipv4(const char *text)
{
    // inet_pton returns 1 only for a valid dotted quad and writes it in network byte order; on
    // failure the test is marked failed and the zeroed address is returned.
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

void expectRefused(const QStringList &arguments, const QString &message)
{
    SCOPED_TRACE(arguments.join(' ').toStdString());
    // Only the first line of the output is compared, exactly, so the whole refusal must fit on it
    // whatever follows.
    const ParsedCommandLine parsed = parse(arguments);
    EXPECT_FALSE(parsed.options);
    EXPECT_EQ(parsed.exitCode, 2);
    EXPECT_EQ(parsed.output.section('\n', 0, 0).toStdString(), ("basestation: " + message).toStdString());
}

TEST(StationOptions, TheListenAddressIsEveryAddressUnlessGivenAsADottedQuad)
{
    // The default is every address, INADDR_ANY through htonl to match inet_pton's byte order; the
    // shorthand 127.1, a leading zero, an octet of 256, IPv6, a host name and an empty value are
    // each refused with the value quoted.
    EXPECT_EQ(parse({}).options->listenAddress, htonl(INADDR_ANY));
    EXPECT_EQ(parse({"--listen-address", "127.0.0.2"}).options->listenAddress, ipv4("127.0.0.2"));
    EXPECT_EQ(parse({"--listen-address=192.168.1.20"}).options->listenAddress, ipv4("192.168.1.20"));
    for (const char *bad : {"localhost", "127.1", "127.0.0.256", "010.0.0.1", "::1", ""})
        expectRefused(
            {"--listen-address", bad},
            QStringLiteral("bad --listen-address '%1' (expected an IPv4 address such as 127.0.0.1)").arg(bad));
}

TEST(StationOptions, AllowGivenAgainAndAgainAddsToOneListAndABadItemIsNamed)
{
    const AllowList everyone = parse({}).options->allow;
    EXPECT_TRUE(everyone.allows(ipv4("192.0.2.7")));

    const AllowList some = parse({"--allow", "10.0.0.0/8,192.168.1.20", "-allow=127.0.0.3"}).options->allow;
    for (const char *allowed : {"10.1.2.3", "192.168.1.20", "127.0.0.3"})
        EXPECT_TRUE(some.allows(ipv4(allowed))) << allowed;
    for (const char *refused : {"11.0.0.0", "192.168.1.21", "127.0.0.1"})
        EXPECT_FALSE(some.allows(ipv4(refused))) << refused;

    // A bad item is refused even after a good --allow, the message naming the whole value and then
    // the failing address in it; an empty value is refused as an empty item.
    expectRefused({"--allow", "10.0.0.0/8", "--allow", "10.0.0.300/8"},
                  "bad --allow '10.0.0.300/8': '10.0.0.300' is not an IPv4 address (four numbers 0 to 255, as "
                  "192.168.1.20; no host names)");
    expectRefused({"--allow="}, "bad --allow '': an empty item (give an address or a network)");
}

} // namespace
