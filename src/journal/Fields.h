#pragma once

#include <string_view>

// The journal's words: the names of a line's fields and the values a reader
// picks lines by. The writer (Journal, Entries) and the simulator's reader of
// journals both take them from here; tools/journal-timeline, in Python, reads
// the same lines, and its test feeds it the writer's own.
namespace journal {

namespace field {
// Every line.
inline constexpr std::string_view kind = "kind";
inline constexpr std::string_view time = "time";
inline constexpr std::string_view monoMs = "mono_ms";
// An order, to the port or relayed.
inline constexpr std::string_view code = "code";
inline constexpr std::string_view order = "order";
inline constexpr std::string_view cause = "cause";
inline constexpr std::string_view button = "button";
inline constexpr std::string_view peer = "peer";
inline constexpr std::string_view nickname = "nickname";
inline constexpr std::string_view safeStopCase = "case";
inline constexpr std::string_view result = "result";
inline constexpr std::string_view reason = "reason";
inline constexpr std::string_view server = "server";
inline constexpr std::string_view rttMs = "rtt_ms";
// A chat line, a note.
inline constexpr std::string_view direction = "direction";
inline constexpr std::string_view text = "text";
// A fold: the repeats of the line before it.
inline constexpr std::string_view count = "count";
inline constexpr std::string_view lastTime = "last_time";
inline constexpr std::string_view lastMonoMs = "last_mono_ms";
} // namespace field

namespace kind {
inline constexpr std::string_view port = "port";
inline constexpr std::string_view relay = "relay";
inline constexpr std::string_view chat = "chat";
inline constexpr std::string_view note = "note";
} // namespace kind

namespace result {
inline constexpr std::string_view written = "written";
inline constexpr std::string_view refused = "refused";
inline constexpr std::string_view acknowledged = "acknowledged";
inline constexpr std::string_view failed = "failed";
} // namespace result

namespace direction {
inline constexpr std::string_view sent = "sent";
inline constexpr std::string_view received = "received";
} // namespace direction

} // namespace journal
