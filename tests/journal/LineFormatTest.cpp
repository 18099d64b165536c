/*
 * Checks the exact text the journal writes. It covers JSON string escaping, fields written in call
 * order with numbers that ignore the locale, local times with the zone's offset, and then whole
 * lines for each entry kind and for a fold. The whole-line tests build their expected prefix with
 * the same JsonFields writer and ManualClock stamps, so each case spells out only the fields after
 * mono_ms. The file is compared byte for byte after the journal is destroyed.
 */
#include "tests/journal/JournalFiles.h"

#include "journal/Journal.h"
#include "journal/JsonLine.h"

#include <QJsonDocument>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <time.h>

namespace {

// appendJsonString writes the surrounding quotes too, so the result is a complete JSON string.
std::string jsonString(std::string_view text)
{
    std::string out;
    journal::appendJsonString(out, text);
    return out;
}

TEST(JsonString, EscapesWhatJsonRequiresAndNothingElse)
{
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"à gauche", R"("à gauche")"},
        {R"(dit "stop")", R"("dit \"stop\"")"},
        {R"(C:\base)", R"("C:\\base")"},
        {"l1\nl2\tx", R"("l1\nl2\tx")"},
        {std::string("\0\x01\x1f\r", 4), R"("\u0000\u0001\u001f\u000d")"},
        {"/ \x7f ‹NUL›", "\"/ \x7f ‹NUL›\""},
        {"", R"("")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jsonString(c.text), c.json);
}

TEST(JsonString, EveryByteReadsBackAsItWasWritten)
{
    std::string all;
    // Every ASCII byte except NUL, which the table above covers, plus multi-byte UTF-8, must come
    // back unchanged through Qt's JSON reader.
    for (int c = 1; c < 0x80; ++c)
        all += char(c);
    all += "é‹›";
    const QByteArray object = QByteArray::fromStdString("{\"t\":" + jsonString(all) + "}");
    EXPECT_EQ(QJsonDocument::fromJson(object)["t"].toString().toStdString(), all);
}

TEST(JsonFields, KeepsTheOrderGivenAndWritesNumbersWithoutTheLocale)
{
    std::string out = "{";
    journal::JsonFields(out)
        .text("kind", "note")
        .integer("mono_ms", -12)
        .millis("a", 2.4)
        .millis("b", 2)
        .millis("c", 0.04)
        .millis("d", 12.36)
        .flag("yes", true)
        .flag("no", false);
    // millis always writes one decimal, rounded: 2 gives "2.0", 0.04 gives "0.0", 12.36 gives
    // "12.4". The caller writes the opening brace, and the writer adds no closing one.
    EXPECT_EQ(out, R"({"kind":"note","mono_ms":-12,"a":2.4,"b":2.0,"c":0.0,"d":12.4,"yes":true,"no":false)");
}

TEST(LocalTime, IsIsoWithMillisecondsAndTheZonesOffsetWithAColon)
{
    using namespace std::chrono;
    const system_clock::time_point start(milliseconds(1797486467000)); // 2026-12-17T05:47:47Z
    const struct {
        const char *zone;
        milliseconds after;
        const char *text;
    } cases[] = {
        {"<+01>-1", 123ms, "2026-12-17T06:47:47.123+01:00"}, {"<+01>-1", 7ms, "2026-12-17T06:47:47.007+01:00"},
        {"UTC0", 0ms, "2026-12-17T05:47:47.000+00:00"},      {"<+0530>-5:30", 40ms, "2026-12-17T11:17:47.040+05:30"},
        {"<-06>6", 999ms, "2026-12-16T23:47:47.999-06:00"},
    };
    for (const auto &c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        std::string out;
        journal::appendLocalTime(out, start + c.after);
        EXPECT_EQ(out, c.text) << c.zone;
    }
    // Restores the tests' zone, since TZ is process-wide and later tests expect it.
    useTestTimeZone();
}

class LineFormat : public JournalTest {};

TEST_F(LineFormat, EachKindIsOneObjectWithItsFieldsInTheOrderOperatorsReadThem)
{
    using journal::PortOrder, journal::RelayOrder, journal::ChatLine, journal::Note;
    const struct {
        journal::Entry entry;
        const char *kind;
        // Each case records an entry that differs from the one before, 1500 ms apart, so none of
        // them folds. The order text follows the code, the cause is written in hyphenated lower
        // case, a relay's round trip is rounded (2.44 gives 2.4), and a failed relay carries a
        // reason and no rtt_ms.
        std::string fields; // after "kind", "time" and "mono_ms"
    } cases[] = {
        {PortOrder{0, {.source = OrderSource::Activation}, {}}, "port",
         R"("code":0,"order":"démarrage","cause":"activation","result":"written")"},
        {PortOrder{5, {.source = OrderSource::Button, .detail = "^"}, {}}, "port",
         R"("code":5,"order":"en haut","cause":"button","button":"^","result":"written")"},
        {PortOrder{7, {.source = OrderSource::Relayed, .peer = "127.0.0.2", .nickname = "Tarvel_"}, {}}, "port",
         R"("code":7,"order":"à gauche","cause":"relayed","peer":"127.0.0.2","nickname":"Tarvel_","result":"written")"},
        {PortOrder{9, {.source = OrderSource::SafeStop, .detail = "focus-lost"}, "No space left on device"}, "port",
         R"("code":9,"order":"Stop !","cause":"safe-stop","case":"focus-lost","result":"refused",)"
         R"("reason":"No space left on device")"},
        {RelayOrder{8, {.source = OrderSource::Joystick}, "192.168.1.20:6711", {}, 2.44}, "relay",
         R"("code":8,"order":"à droite","cause":"joystick","server":"192.168.1.20:6711","result":"acknowledged",)"
         R"("rtt_ms":2.4)"},
        {RelayOrder{9, {.source = OrderSource::EmergencyStop}, "192.168.1.20:6711", "Connection refused", 0}, "relay",
         R"("code":9,"order":"Stop !","cause":"emergency-stop","server":"192.168.1.20:6711","result":"failed",)"
         R"("reason":"Connection refused")"},
        {ChatLine{journal::ChatDirection::Received, "127.0.0.2:6712", "Tarvel_", "dit \"ok\"\n"}, "chat",
         R"("direction":"received","peer":"127.0.0.2:6712","nickname":"Tarvel_","text":"dit \"ok\"\n")"},
        {Note{"journal opened"}, "note", R"("text":"journal opened")"},
    };
    ManualClock clock;
    std::string expected;
    {
        // Closed at the end of the block, before the file is read.
        journal::Journal journal(path(), {}, clock);
        std::int64_t ms = 0;
        for (const auto &c : cases) {
            clock.set(ms);
            journal.record(c.entry);
            std::string line = "{";
            journal::JsonFields(line)
                .text("kind", c.kind)
                .localTime("time", clock.now().wall)
                .integer("mono_ms", ManualClock::monoStartMs + ms);
            expected += line + "," + c.fields + "}\n";
            ms += 1500;
        }
    }
    EXPECT_EQ(readFile(path()), expected);
}

TEST_F(LineFormat, AFoldCarriesItsCountAndItsLastTimesAfterTheOrdersFields)
{
    ManualClock clock;
    {
        journal::Journal journal(path(), {}, clock);
        // The record at 0 is written alone. The records at 17, 33 and 50 are held and written at
        // close as one fold.
        for (int ms : {0, 17, 33, 50}) {
            clock.set(ms);
            journal.record(held(7));
        }
    }
    const std::string order = R"("code":7,"order":"à gauche","cause":"keyboard","result":"written")";
    // count, last_time and last_mono_ms follow "result". The fold's own time and mono_ms are those
    // of its first repeat, at 17.
    EXPECT_EQ(readFile(path()),
              R"({"kind":"port","time":"2026-12-17T06:47:47.000+01:00","mono_ms":5000000,)" + order + "}\n"
                  + R"({"kind":"port","time":"2026-12-17T06:47:47.017+01:00","mono_ms":5000017,)" + order
                  + R"(,"count":3,"last_time":"2026-12-17T06:47:47.050+01:00","last_mono_ms":5000050})" + "\n");
}

} // namespace
