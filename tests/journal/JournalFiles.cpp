/*
 * Helpers shared by the journal tests. They provide a hand-moved clock whose single offset drives
 * both wall and monotonic stamps, a fixed time zone, whole-file reading and appending, and the
 * parsing of a journal into one JSON object per newline-ended line. On top of readJournal's
 * result, summary() turns a line into a short form for tables and portBytes() expands port lines
 * back into bytes. Builders make one entry of each kind the tests record.
 */
#include "tests/journal/JournalFiles.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <time.h>

namespace {

// 2026-12-17T05:47:47Z
constexpr std::int64_t wallStartMs = 1797486467000;

// Numbers are printed as %g with 15 significant digits, so 5.5 gives "5.5" and 2 gives "2".
// Strings come out as they are; any other JSON type gives an empty string.
std::string text(const QJsonValue &value)
{
    if (value.isDouble())
        return QByteArray::number(value.toDouble(), 'g', 15).toStdString();
    return value.toString().toStdString();
}

std::string atMs(const QJsonObject &line, const char *field)
{
    // Shows monotonic stamps as ManualClock ms: 5000017 becomes "17".
    return std::to_string(line[field].toInteger() - ManualClock::monoStartMs);
}

} // namespace

journal::Stamp ManualClock::now()
{
    using namespace std::chrono;
    // Both stamps move together by ms_, so one set() call moves wall time and monotonic time
    // alike.
    return {system_clock::time_point(milliseconds(wallStartMs + ms_)), monoStartMs + ms_};
}

void useTestTimeZone()
{
    ::setenv("TZ", "<+01>-1", 1);
    ::tzset();
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string &path, const std::string &bytes)
{
    // Opened in append mode, so the bytes are added after whatever the file holds.
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

std::vector<QJsonObject> readJournal(const std::string &path)
{
    const std::string bytes = readFile(path);
    std::vector<QJsonObject> lines;
    // Only lines ended by '\n' are parsed; trailing bytes with no newline are ignored, and an
    // empty file gives no lines.
    for (std::size_t start = 0, end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
        const QByteArray line = QByteArray::fromStdString(bytes.substr(start, end - start));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        EXPECT_TRUE(document.isObject()) << "line " << lines.size() + 1 << ": " << error.errorString().toStdString()
                                         << ": " << line.toStdString();
        // A line that fails to parse is still pushed, as an empty object, so later indices keep
        // matching line numbers.
        lines.push_back(document.object());
    }
    return lines;
}

std::string summary(const QJsonObject &line)
{
    std::string result = text(line["kind"]);
    // Fields are listed in this fixed order, whatever their order in the line. For example, a
    // keyboard hold of 7 gives "port 7 keyboard written".
    for (const char *field : {"code", "cause", "button", "direction", "peer", "nickname", "case", "server", "text",
                              "result", "reason", "rtt_ms"})
        if (line.contains(field))
            result += " " + text(line[field]);
    if (line.contains("count"))
        return result + " x" + text(line["count"]) + " @" + atMs(line, "mono_ms") + "-" + atMs(line, "last_mono_ms");
    return result + " @" + atMs(line, "mono_ms");
}

std::vector<std::uint8_t> portBytes(const std::vector<QJsonObject> &lines)
{
    std::vector<std::uint8_t> bytes;
    for (const QJsonObject &line : lines)
        if (line["kind"] == "port" && line["result"] == "written")
            bytes.insert(bytes.end(), line["count"].toInt(1), std::uint8_t(line["code"].toInt()));
    return bytes;
}

// A port order with no reason, which the journal writes with the result "written".
journal::Entry held(std::uint8_t code, OrderSource cause) { return journal::PortOrder{code, {.source = cause}, {}}; }

journal::Entry clicked(std::uint8_t code, const std::string &caption)
{
    return journal::PortOrder{code, {.source = OrderSource::Button, .detail = caption}, {}};
}

journal::Entry refused(std::uint8_t code, const std::string &reason)
{
    // A keyboard order with a reason, which the journal writes with the result "refused" and that
    // reason.
    return journal::PortOrder{code, {.source = OrderSource::Keyboard}, reason};
}

journal::Entry repeated(std::uint8_t code, double rttMs)
{
    // A relay order with no failure reason, which the journal writes with the result
    // "acknowledged" and this round trip.
    return journal::RelayOrder{code, {.source = OrderSource::Repeat}, "192.168.1.20:6711", {}, rttMs};
}

journal::Entry said(const std::string &text)
{
    return journal::ChatLine{journal::ChatDirection::Sent, "192.168.1.20", "Opérateur", text};
}
