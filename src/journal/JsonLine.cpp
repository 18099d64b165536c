/*
 * Builds the text of JSON lines: strings escaped only as far as JSON requires, local timestamps
 * with a colon in the offset, and numbers formatted by std::to_chars, which ignores the locale.
 * JsonFields appends name:value pairs onto one string the caller owns. It places each comma by
 * looking at the last character already written, so the first field after a '{', or in an empty
 * fragment, gets none.
 */
#include "journal/JsonLine.h"

#include <charconv>
#include <ctime>

namespace journal {

namespace {

void appendControl(std::string &out, unsigned char c)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[c >> 4];
    out += hex[c & 0xf];
}

template <class Number, class... Format>
void appendNumber(std::string &out, Number value, Format... format)
{
    char digits[32];
    // FORMAT is passed straight through, so millis gets fixed notation with one decimal (12.34
    // becomes 12.3), while integers get the plain form.
    const auto end = std::to_chars(digits, digits + sizeof digits, value, format...).ptr;
    out.append(digits, end);
}

} // namespace

void appendJsonString(std::string &out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The cast matters where char is signed: bytes 0x80 and up would otherwise compare
            // below 0x20 and be escaped, breaking UTF-8 sequences that must be copied as they are.
            if (static_cast<unsigned char>(c) < 0x20)
                appendControl(out, static_cast<unsigned char>(c));
            else
                out += c;
        }
    }
    out += '"';
}

void appendLocalTime(std::string &out, std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto wholeSeconds = floor<seconds>(time);
    // The remainder is taken after flooring to whole seconds, so it is always 0 to 999, even for
    // times before the epoch.
    const auto millis = int(floor<milliseconds>(time - wholeSeconds).count());
    const std::time_t seconds = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char date[32];
    char offset[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(offset, sizeof offset, "%z", &local); // "+0100": JSON readers and ISO 8601 want "+01:00"
    out += date;
    out += '.';
    // Three digits written by hand so that they are zero-padded: 47 ms gives '0', '4', '7'.
    out += char('0' + millis / 100);
    out += char('0' + millis / 10 % 10);
    out += char('0' + millis % 10);
    // The %z text "+0100" is split into its first three characters, a colon and the next two:
    // "+01:00".
    out.append(offset, 3);
    out += ':';
    out.append(offset + 3, 2);
}

JsonFields &JsonFields::text(std::string_view name, std::string_view value)
{
    this->name(name);
    appendJsonString(out_, value);
    return *this;
}

JsonFields &JsonFields::localTime(std::string_view name, std::chrono::system_clock::time_point value)
{
    this->name(name);
    out_ += '"';
    appendLocalTime(out_, value);
    out_ += '"';
    return *this;
}

JsonFields &JsonFields::integer(std::string_view name, std::int64_t value)
{
    this->name(name);
    appendNumber(out_, value);
    return *this;
}

JsonFields &JsonFields::millis(std::string_view name, double value)
{
    this->name(name);
    appendNumber(out_, value, std::chars_format::fixed, 1);
    return *this;
}

JsonFields &JsonFields::flag(std::string_view name, bool value)
{
    this->name(name);
    out_ += value ? "true" : "false";
    return *this;
}

// Fields follow one another; the first of an object or of a fragment has no comma.
void JsonFields::name(std::string_view name)
{
    if (!out_.empty() && out_.back() != '{')
        out_ += ',';
    appendJsonString(out_, name);
    out_ += ':';
}

} // namespace journal
