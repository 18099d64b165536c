#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace journal {

// Appends TEXT as a JSON string, quotes included. Only what JSON requires is
// escaped, so the station's French words and its peers' names stay readable
// in the file. TEXT is UTF-8.
void appendJsonString(std::string &out, std::string_view text);

// Appends the wall-clock time as the operators read it: local time to the
// millisecond with its offset ("2026-12-17T06:47:47.123+01:00"), so that a
// journal read on another machine still says when it happened where it did.
void appendLocalTime(std::string &out, std::chrono::system_clock::time_point time);

// Appends the fields of one JSON object to OUT, in the order they are given:
// the journal's readers show them in that order. Numbers never depend on
// the locale, which a Qt program sets from the environment.
class JsonFields {
public:
    explicit JsonFields(std::string &out) : out_(out) {}

    JsonFields &text(std::string_view name, std::string_view value);
    JsonFields &localTime(std::string_view name, std::chrono::system_clock::time_point value);
    JsonFields &integer(std::string_view name, std::int64_t value);
    JsonFields &millis(std::string_view name, double value); // one decimal: round trips
    JsonFields &flag(std::string_view name, bool value);

private:
    void name(std::string_view name);

    std::string &out_;
};

} // namespace journal
