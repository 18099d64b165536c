/*
 * Maps each OrderSource to the one keyword the journal writes for it.
 */
#include "base/OrderCause.h"

#include <array>

namespace {

// clang-format off
constexpr std::array<const char *, 13> keywords = {
    "activation", "button", "keyboard", "joystick", "tick", "relayed",
    "safe-stop", "link-watchdog", "station-hung", "stop-guard", "emergency-stop", "repeat",
    "port-restored",
};
// clang-format on
static_assert(keywords.size() == std::size_t(OrderSource::PortRestored) + 1, "one keyword a source");

} // namespace

const char *sourceKeyword(OrderSource source) { return keywords[std::size_t(source)]; }
