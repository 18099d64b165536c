/*
 * Turns a station's journal, one JSON object per line, into the orders that reached the base. Each
 * port line whose result is written yields a TimedCode and its OrderOrigin, in line order.
 * readJournal loads the whole file and hands it to parseJournal, which splits it on newlines and
 * reads each line with readLine. Lines that are not JSON objects, and port lines without a valid
 * code or mono_ms, are collected as numbered problems. Times are counted from the first write and
 * never decrease, matching MotionModel's rule that time does not run backwards.
 */
#include "sim/JournalReader.h"

#include "base/CommandCodes.h"
#include "journal/Fields.h"
#include "sim/CodeReader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <optional>
#include <string_view>

namespace sim {

namespace {

// One written byte: its monotonic time in milliseconds as journaled, the byte, and its origin.
struct PortWrite {
    double monoMs;
    std::uint8_t code;
    OrderOrigin origin;
};

// A missing or non-string field gives an empty string.
std::string text(const QJsonObject &object, const char *name) { return object.value(name).toString().toStdString(); }

// The journal's time with its date and offset: its time of day alone.
std::string timeOfDay(const std::string &time) { return time.size() >= 23 ? time.substr(11, 12) : time; }

// The fields that say who gave the order, by its kind of cause.
std::string sourceOf(const QJsonObject &object)
{
    // A peer, with its nickname in parentheses when there is one; otherwise a button's name;
    // otherwise the case field, empty if absent.
    if (object.contains("peer")) {
        const std::string nickname = text(object, "nickname");
        return text(object, "peer") + (nickname.empty() ? "" : " (" + nickname + ")");
    }
    if (object.contains("button"))
        return text(object, "button");
    return text(object, "case");
}

// What one line says: the write it records, if it records one, or why it is
// no journal line.
struct LineReading {
    // Empty both for a problem and for a valid line that records no write.
    std::optional<PortWrite> write;
    std::string problem;
};

QJsonValue field(const QJsonObject &object, std::string_view name)
{
    // Uses the view's data and size, since a string_view need not end in a null.
    return object.value(QLatin1StringView(name.data(), qsizetype(name.size())));
}

bool fieldIs(const QJsonObject &object, std::string_view name, std::string_view value)
{
    return field(object, name).toString() == QLatin1StringView(value.data(), qsizetype(value.size()));
}

LineReading readLine(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    // A parse error keeps its own message; valid JSON that is not an object, such as an array,
    // gets a fixed one.
    if (!document.isObject())
        return {{}, error.error != QJsonParseError::NoError ? error.errorString().toStdString() : "not a JSON object"};
    const QJsonObject object = document.object();
    // Other kinds or results yield neither a write nor a problem.
    if (!fieldIs(object, journal::field::kind, journal::kind::port)
        || !fieldIs(object, journal::field::result, journal::result::written))
        return {};
    // With toInt(-1), a missing or non-integer code falls below 0 and is reported.
    const int code = field(object, journal::field::code).toInt(-1);
    if (code < 0 || code > highestCommandCode)
        return {{}, "a port line without a code from 0 to 9"};
    const QJsonValue mono = field(object, journal::field::monoMs);
    if (!mono.isDouble())
        return {{}, "a port line without mono_ms"};
    // Time, cause and source are lenient: missing ones become empty strings.
    const OrderOrigin origin{timeOfDay(text(object, "time")), text(object, "cause"), sourceOf(object)};
    return {PortWrite{mono.toDouble(), std::uint8_t(code), origin}, {}};
}

} // namespace

JournalOrders parseJournal(const QByteArray &text)
{
    JournalOrders orders;
    std::optional<double> firstMs;
    double latestMs = 0;
    int number = 0;
    // number counts every line, blank ones included, so the reported numbers match the file.
    for (const QByteArray &line : text.split('\n')) {
        ++number;
        if (line.trimmed().isEmpty())
            continue;
        const LineReading reading = readLine(line);
        if (!reading.problem.empty())
            orders.problems.push_back("line " + std::to_string(number) + ": " + reading.problem);
        if (!reading.write)
            continue;
        // The first written line sets time zero.
        if (!firstMs)
            firstMs = reading.write->monoMs;
        // Two processes append to one journal (the station and its stop
        // guard): a line may come a little before one written earlier.
        latestMs = std::max(latestMs, reading.write->monoMs - *firstMs);
        orders.codes.push_back({Seconds(latestMs / 1000), reading.write->code});
        // Pushed together so that origins[i] belongs to codes[i].
        orders.origins.push_back(reading.write->origin);
    }
    return orders;
}

std::string originText(const OrderOrigin &origin)
{
    // An empty source is left out: "06:47:49.100, keyboard".
    std::string text = origin.timeOfDay + ", " + origin.cause;
    if (!origin.source.empty())
        text += ", " + origin.source;
    return text;
}

JournalOrders readJournal(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        throw InputError("cannot read the journal " + path + ": " + file.errorString().toStdString());
    const QByteArray text = file.readAll();
    // readAll can fail partway, so the error is checked after it too.
    if (file.error() != QFileDevice::NoError)
        throw InputError("cannot read the journal " + path + ": " + file.errorString().toStdString());
    return parseJournal(text);
}

} // namespace sim
