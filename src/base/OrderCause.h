#pragma once

#include <cstdint>
#include <string>

// Why an order went to the port: the title names it, the journal records it.
enum class OrderSource : std::uint8_t {
    Activation,    // code 0 when the window first becomes active
    Button,        // a control of the panel; `detail` is its caption
    Keyboard,      // the frame tick, for a direction held on the keyboard
    Joystick,      // the frame tick, for a direction held on the joystick
    Tick,          // the frame tick with nothing held: its stop
    Relayed,       // an order received from a client station
    SafeStop,      // the station stopped a move left unattended; `detail` says when
    LinkWatchdog,  // the client that drove the base went silent
    StationHung,   // the station itself stood still while a move was latched
    StopGuard,     // the guard process, after the station's end
    EmergencyStop, // the operator's stop key
    Repeat,        // a client saying the move it holds again to its server
    PortRestored,  // a lost port back: the panel's state, without a move
};

// Every field has an initializer, so that a cause names only the fields
// that apply ({.source = OrderSource::Keyboard}) without a warning.
struct OrderCause {
    OrderSource source = OrderSource::Activation;
    std::string detail{};   // UTF-8: a button's caption, a safe stop's case
    std::string peer{};     // a relayed order's client: its IPv4 address
    std::string nickname{}; // and the name it sent, UTF-8
};

// One word for the source, as the journal writes it ("keyboard", "relayed").
const char *sourceKeyword(OrderSource source);
