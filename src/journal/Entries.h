#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace journal {

// Why an order was given. The words the journal writes for them are in one
// table (causeWord); the operators' tools read those words.
enum class Cause : std::uint8_t {
    Activation,    // code 0 at start
    Button,        // a panel button: OrderCause::button names its caption
    Keyboard,      // the frame tick, a direction held on the keyboard
    Joystick,      // the frame tick, a direction held on the joystick
    Tick,          // the frame tick with nothing held: its stop
    Relayed,       // an order received from a client station: peer, nickname
    SafeStop,      // --safe-stop: safeStopCase names the case ("focus-lost", ...)
    LinkWatchdog,  // --link-timeout ran out
    StationHung,   // the station stopped answering
    StopGuard,     // the guard process, after the station's end
    EmergencyStop, // the local stop key
    Repeat,        // a client's periodic repeat of a held order
};

std::string_view causeWord(Cause cause);

// A cause with what it names; the fields that do not apply stay empty and are
// not written, e.g. {.cause = Cause::Button, .button = "^"}. Every field of
// the entries has a default initializer, so that an entry names only the
// fields that apply without a missing-initializer warning.
struct OrderCause {
    Cause cause = Cause::Tick;
    std::string button{};
    std::string peer{};
    std::string nickname{};
    std::string safeStopCase{};
};

// One byte ordered to the base's port; an empty refusal means it was written.
struct PortOrder {
    std::uint8_t code = 0;
    OrderCause why{};
    std::string refusal{};
};

// An order a client station sent to its server ("192.168.1.20:6711"); an
// empty failure means the server acknowledged it, in rttMs.
struct RelayOrder {
    std::uint8_t code = 0;
    OrderCause why{};
    std::string server{};
    std::string failure{};
    double rttMs = 0;
};

enum class ChatDirection : std::uint8_t { Sent, Received };

// A chat line as it went out or as it was received; peer is "address[:port]".
struct ChatLine {
    ChatDirection direction = ChatDirection::Sent;
    std::string peer{};
    std::string nickname{};
    std::string text{};
};

// A free event of the station: the journal opened, the stop guard armed...
struct Note {
    std::string text{};
};

using Entry = std::variant<PortOrder, RelayOrder, ChatLine, Note>;

// What the journal needs to know of an entry besides its fields.
struct EntryShape {
    std::string_view kind;
    bool foldable; // repeats of it may be gathered into one line
    std::optional<double> rttMs;
};

// Appends the entry's own fields (all but the kind, the times, the round
// trip and the fold's) to OUT, as a fragment of a JSON object.
EntryShape appendEntryFields(std::string &out, const Entry &entry);

} // namespace journal
