/*
 * Reads the text after "serial:": the first comma-separated field is the path, each later field an
 * option applied in order, so a repeated rate or repeat= keeps the last. Every error throws
 * PortOpenError naming the accepted forms.
 */
#include "base/SerialSpec.h"

#include "base/PortBackend.h"
#include "base/SerialRates.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace {

std::vector<std::string> fields(const std::string &text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        parts.push_back(part);
    // getline yields no field after a trailing comma, so an empty one is added: "a,9600," gives a,
    // 9600 and an empty option, which takeOption refuses as unknown.
    if (!text.empty() && text.back() == ',')
        parts.emplace_back();
    return parts;
}

std::optional<unsigned> number(const std::string &text)
{
    unsigned value = 0;
    const char *last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    // Decimal digits only, with no sign or spaces; a value past unsigned's range fails with
    // out_of_range.
    if (text.empty() || error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

std::string acceptedRates()
{
    std::string list;
    for (const SerialRate &rate : serialRates)
        list += (list.empty() ? "" : ", ") + std::to_string(rate.baud);
    return list;
}

void takeRate(SerialSettings &settings, unsigned baud)
{
    // Checked here, so SerialPort can use serialRate's value for the rate without testing it
    // again.
    if (!serialRate(baud))
        throw PortOpenError("serial rate " + std::to_string(baud) + " is not one of " + acceptedRates());
    settings.baud = baud;
}

void takeRepeat(SerialSettings &settings, const std::string &value)
{
    const std::optional<unsigned> ms = number(value);
    // Bounds are inclusive: 20 and 1000 pass, 19 and 1001 are refused.
    if (!ms || *ms < shortestRepeat.count() || *ms > longestRepeat.count())
        throw PortOpenError("bad repeat=" + value + " (expected " + std::to_string(shortestRepeat.count()) + " to "
                            + std::to_string(longestRepeat.count()) + " milliseconds)");
    settings.repeat = std::chrono::milliseconds(*ms);
}

void takeOption(SerialSettings &settings, const std::string &option)
{
    constexpr std::string_view repeatKey = "repeat=";
    // A field of digits alone is a rate; anything else must be one of the named options.
    if (const std::optional<unsigned> baud = number(option))
        takeRate(settings, *baud);
    else if (option == "rtscts")
        settings.rtsCts = true;
    else if (option == "noreset")
        settings.noReset = true;
    else if (option.starts_with(repeatKey))
        takeRepeat(settings, option.substr(repeatKey.size()));
    else
        throw PortOpenError("unknown serial option \"" + option + "\" (expected a rate, rtscts, noreset or repeat=MS)");
}

} // namespace

SerialSettings parseSerialSpec(const std::string &text)
{
    const std::vector<std::string> parts = fields(text);
    // An empty text or a leading comma, as in ",9600", leaves no path.
    if (parts.empty() || parts.front().empty())
        throw PortOpenError("port spec \"serial:" + text
                            + "\" names no device (expected serial:PATH[,BAUD][,OPTION...])");
    SerialSettings settings;
    settings.path = parts.front();
    for (auto option = parts.begin() + 1; option != parts.end(); ++option)
        takeOption(settings, *option);
    return settings;
}
