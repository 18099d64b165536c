/*
 * Parses the simulator's command line with QCommandLineParser, either into SimOptions or into the
 * text and exit status to print instead. parseSimCommandLine registers the options held in Options
 * and answers help and version first. It then hands the parser to optionsFrom, which checks each
 * value in turn and returns a usage error at the first bad one. Numbers pass through numberIn,
 * which takes only values in a half-open range, and pairs pass through pairOf.
 */
#include "sim/SimOptions.h"

#include "cli/CommandLine.h"

#include <QCommandLineParser>

namespace sim {

namespace {

const QString program = QStringLiteral("basestation-sim");

// Beyond these the simulator is no model of a small base in a room.
constexpr double fastestSpeed = 10;
constexpr double largestSide = 100;
constexpr double fastestReplay = 1000;

// Every refusal carries no options, the shared usage error text for the program and the shared
// usage status.
ParsedSimCommandLine failure(const QString &message)
{
    return {std::nullopt, cli::usageErrorText(program, message), cli::usageErrorStatus};
}

// The range is (above, atMost]: with above 0 and atMost 10, "0.3" gives 0.3, while "0", "10.5" and
// text that is no number give nothing.
std::optional<double> numberIn(const QString &text, double above, double atMost)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Written as a negated conjunction so that a NaN, which fails both comparisons, is refused as
    // well.
    if (!ok || !(value > above && value <= atMost))
        return std::nullopt;
    return value;
}

// "A<separator>B", two numbers, each above `above` and at most `atMost`.
std::optional<Point> pairOf(const QString &text, QChar separator, double above, double atMost)
{
    // Splitting "4x3" on 'x' gives two parts and Point{4, 3}; "4x3x2" or "4" gives some other part
    // count and is refused.
    const QStringList parts = text.split(separator);
    if (parts.size() != 2)
        return std::nullopt;
    const std::optional<double> a = numberIn(parts[0], above, atMost);
    const std::optional<double> b = numberIn(parts[1], above, atMost);
    if (!a || !b)
        return std::nullopt;
    return Point{*a, *b};
}

// Four significant digits, e.g. 12.3456 shows as "12.35", for the bounds quoted in error messages.
QString metres(double value) { return QString::number(value, 'g', 4); }

// Built once per parse and shared by the parser setup and optionsFrom, which tests isSet and value
// against these same objects.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    QCommandLineOption pose{QStringLiteral("pose"),
                            QStringLiteral("Write the pose to FILE (- for standard output): a line at every "
                                           "change and ten a second while the base moves."),
                            QStringLiteral("FILE")};
    QCommandLineOption speed{QStringLiteral("speed"), QStringLiteral("The base's speed in metres per second (0.3)."),
                             QStringLiteral("M/S"), QStringLiteral("0.3")};
    QCommandLineOption arena{QStringLiteral("arena"),
                             QStringLiteral("The room's size inside its walls, in metres (4x3)."),
                             QStringLiteral("WxH"), QStringLiteral("4x3")};
    QCommandLineOption start{QStringLiteral("start"),
                             QStringLiteral("Where the base's centre stands at power-on, in metres from the top "
                                            "left corner (against the bottom wall, half-way across)."),
                             QStringLiteral("X,Y")};
    QCommandLineOption replay{QStringLiteral("replay"),
                              QStringLiteral("Play the orders a station's journal says its port took, with their "
                                             "timing, instead of reading an INPUT."),
                              QStringLiteral("JOURNAL")};
    QCommandLineOption speedUp{QStringLiteral("speed-up"),
                               QStringLiteral("--replay: play the session N times faster (1)."), QStringLiteral("N"),
                               QStringLiteral("1")};
    QCommandLineOption besideStation{
        QStringLiteral("beside-station"),
        QStringLiteral("Put the window in the bottom-right corner of the screen, clear "
                       "of a station's in the top-left one (a station on the simulated base asks for it).")};
};

// Qt's help text begins with its own usage line, so only the part after its first newline is kept,
// under the usage lines given here.
QString helpText(QCommandLineParser &parser)
{
    return QStringLiteral("Usage: basestation-sim [options] [INPUT]\n"
                          "       basestation-sim --replay JOURNAL [--speed-up N] [options]\n\n"
                          "A simulated robot base: reads the one-byte orders a station writes to its port\n"
                          "from INPUT (a file or a FIFO) or from standard input, and drives a base in a\n"
                          "room on screen.\n")
           + parser.helpText().section('\n', 1)
           + QStringLiteral("\nThe pose file's lines: seconds since the start, x and y in metres (x to the\n"
                            "right, y downwards), the latched code (- before the first) and the state:\n"
                            "disconnected, stopped, moving, wall or wandering.\n"
                            "\nExit status: 0 the window closed, or a replay on the offscreen platform ended;\n"
                            "2 a bad command line, or an INPUT, JOURNAL or pose file that cannot be had.\n");
}

// Checks run in a fixed order and the first failure is returned; options are returned, with status
// 0, only when every check passes.
ParsedSimCommandLine optionsFrom(const QCommandLineParser &parser, const Options &o)
{
    SimOptions options;
    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() > 1)
        return failure(QStringLiteral("unexpected argument '%1' (one INPUT at most)").arg(inputs[1]));
    // An INPUT with --replay is refused because the journal replaces the input; --speed-up alone
    // is refused because only a replay uses it.
    if (!inputs.isEmpty() && parser.isSet(o.replay))
        return failure(QStringLiteral("--replay reads its journal, not INPUT '%1'").arg(inputs[0]));
    if (parser.isSet(o.speedUp) && !parser.isSet(o.replay))
        return failure(QStringLiteral("--speed-up goes with --replay"));
    if (!inputs.isEmpty())
        options.input = inputs[0].toStdString();
    options.poseFile = parser.value(o.pose).toStdString();
    // value() is empty both when --pose is absent and when it is given an empty FILE; isSet tells
    // the two apart, and only the second is an error.
    if (parser.isSet(o.pose) && options.poseFile.empty())
        return failure(QStringLiteral("--pose needs a FILE, or - for standard output"));
    options.journal = parser.value(o.replay).toStdString();

    // --speed and --arena have defaults, "0.3" and "4x3", so when they are absent those defaults
    // are parsed and pass.
    const std::optional<double> speed = numberIn(parser.value(o.speed), 0, fastestSpeed);
    if (!speed)
        return failure(QStringLiteral("bad --speed '%1' (expected metres per second above 0, at most %2)")
                           .arg(parser.value(o.speed))
                           .arg(fastestSpeed));
    options.arena.speed = *speed;
    const std::optional<Point> size = pairOf(parser.value(o.arena), 'x', 0, largestSide);
    // Each side must also exceed the base body's matching dimension, so a room that cannot hold
    // the base is refused.
    if (!size || size->x <= bodyWidth || size->y <= bodyDepth)
        return failure(QStringLiteral("bad --arena '%1' (expected WxH in metres, e.g. 4x3, larger than the "
                                      "base's %2 x %3 m and at most %4 m a side)")
                           .arg(parser.value(o.arena), metres(bodyWidth), metres(bodyDepth))
                           .arg(largestSide));
    options.arena.width = size->x;
    options.arena.height = size->y;
    if (parser.isSet(o.start)) {
        const std::optional<Point> start = pairOf(parser.value(o.start), ',', 0, largestSide);
        // The arena's width and height are stored just above because reachOf(options.arena) needs
        // them to bound where the centre may start.
        if (!start || !reachOf(options.arena).contains(*start))
            return failure(QStringLiteral("bad --start '%1' (expected X,Y in metres where the base's centre fits "
                                          "in the room: x from %2 to %3, y from %4 to %5)")
                               .arg(parser.value(o.start), metres(reachOf(options.arena).left),
                                    metres(reachOf(options.arena).right), metres(reachOf(options.arena).top),
                                    metres(reachOf(options.arena).bottom)));
        options.arena.start = *start;
    }
    // Parsed even without --replay: its default "1" then passes and sets speedUp to 1.
    const std::optional<double> speedUp = numberIn(parser.value(o.speedUp), 0, fastestReplay);
    if (!speedUp)
        return failure(QStringLiteral("bad --speed-up '%1' (expected a factor above 0, at most %2)")
                           .arg(parser.value(o.speedUp))
                           .arg(fastestReplay));
    options.speedUp = *speedUp;
    options.besideStation = parser.isSet(o.besideStation);
    return {options, {}, 0};
}

} // namespace

ParsedSimCommandLine parseSimCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    // As every Qt program: -platform offscreen as well as --platform offscreen.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const Options o;
    parser.addOptions({o.help, o.version, o.pose, o.speed, o.arena, o.start, o.replay, o.speedUp, o.besideStation});
    parser.addOptions(cli::qtOptions());
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QStringLiteral("The file or FIFO of orders (default: standard input)."),
                                 QStringLiteral("[INPUT]"));
    // A parse error, such as an unknown option or a missing value, returns Qt's own error text
    // with the usage status.
    if (!parser.parse(arguments))
        return failure(parser.errorText());
    // --help is tested before --version, so with both only the help is printed.
    if (parser.isSet(o.help))
        return {std::nullopt, helpText(parser), 0};
    if (parser.isSet(o.version))
        return {std::nullopt, cli::versionText(program), 0};
    return optionsFrom(parser, o);
}

} // namespace sim
