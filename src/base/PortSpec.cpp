/*
 * Turns the --port text into an opened backend, testing exact words before prefixes. Only auto
 * turns an open failure into a warning and a NullPort; every other form lets PortOpenError reach
 * the caller. Only serial sets a repeat period; the others leave it zero.
 */
#include "base/PortBackend.h"
#include "base/PortBackends.h"
#include "base/SerialPort.h"
#include "sim/SimPort.h"

#include <charconv>

namespace {

constexpr const char *autoDevice = "/dev/parport0";

unsigned parseIoAddress(const std::string &text)
{
    // Hex needs a digit after the prefix: "0x" alone is read as decimal and fails at the x, while
    // "0x378" is read in base 16 as 888.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char *first = text.data() + (hex ? 2 : 0);
    const char *last = text.data() + text.size();
    unsigned address = 0;
    const auto [end, error] = std::from_chars(first, last, address, hex ? 16 : 10);
    // Refuses an empty number, overflow, trailing text and any address above the 16-bit port
    // range.
    if (first == last || error != std::errc() || end != last || address > 0xFFFF)
        throw PortOpenError("bad I/O address \"" + text + "\" (expected e.g. io:0x378)");
    return address;
}

std::string valueAfter(const std::string &spec, const std::string &prefix)
{
    std::string value = spec.substr(prefix.size());
    if (value.empty())
        throw PortOpenError("port spec \"" + spec + "\" names nothing after \"" + prefix + "\"");
    return value;
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

PortOpenResult openPort(const std::string &spec)
{
    if (spec == "auto") {
        try {
            return {std::make_unique<PpdevPort>(autoDevice), {}};
        } catch (const PortOpenError &error) {
            return {std::make_unique<NullPort>(),
                    std::string(error.what()) + "; orders go nowhere (use --port to choose a port)"};
        }
    }
    if (spec == "none")
        return {std::make_unique<NullPort>(), {}};
    if (startsWith(spec, "io:"))
        return {std::make_unique<IoPort>(parseIoAddress(valueAfter(spec, "io:"))), {}};
    if (startsWith(spec, "ppdev:"))
        return {std::make_unique<PpdevPort>(valueAfter(spec, "ppdev:")), {}};
    if (startsWith(spec, "serial:")) {
        // The rest goes unchecked to parseSerialSpec, which refuses an empty path itself.
        SerialSettings settings = parseSerialSpec(spec.substr(std::string("serial:").size()));
        const auto repeat = settings.repeat.value_or(std::chrono::milliseconds(0));
        return {std::make_unique<SerialPort>(std::move(settings)), {}, repeat};
    }
    if (startsWith(spec, "trace:"))
        return {std::make_unique<TracePort>(valueAfter(spec, "trace:")), {}};
    if (spec == "sim")
        return {std::make_unique<SimPort>(std::string()), {}};
    // Unlike the other prefixes, "sim:" with nothing after it is accepted and gives the same empty
    // arguments as "sim".
    if (startsWith(spec, "sim:"))
        return {std::make_unique<SimPort>(spec.substr(std::string("sim:").size())), {}};
    throw PortOpenError(
        "unknown port spec \"" + spec
        + "\" (expected auto, none, io:0x378, ppdev:/dev/parportN, serial:PATH[,BAUD][,OPTION...], trace:PATH or "
          "sim[:ARGS])");
}
