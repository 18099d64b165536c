#pragma once

#include "base/OrderCause.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace journal {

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

// An order the station did not carry out: held back by its emergency stop,
// its operator's lock or another client driving, or refused to a peer.
struct RefusedOrder {
    std::uint8_t code = 0;
    OrderCause why{};
    std::string reason{};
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

// The port's device went away (a cable pulled), or came back.
struct PortLink {
    bool lost = false;
    std::string port{};   // the port's description ("serial:/dev/ttyUSB0,9600")
    std::string reason{}; // why it was lost ("/dev/ttyUSB0: Input/output error")
};

using Entry = std::variant<PortOrder, RelayOrder, RefusedOrder, ChatLine, Note, PortLink>;

// What the journal needs to know of an entry besides its fields.
struct EntryShape {
    std::string_view kind;
    bool foldable; // repeats of it may be gathered into one line
    std::optional<double> rttMs;
    // Its repeats tell nothing new while they last (a stop standing, which
    // the tick repeats at every frame): their fold waits for the run's end.
    bool foldsWhole = false;
};

// Appends the entry's own fields (all but the kind, the times, the round
// trip and the fold's) to OUT, as a fragment of a JSON object.
EntryShape appendEntryFields(std::string &out, const Entry &entry);

} // namespace journal
