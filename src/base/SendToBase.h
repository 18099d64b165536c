#pragma once

#include "base/OrderCause.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

class PortBackend;

// Every order to the base goes through here, on the user-interface thread,
// with the reason it was given.
void SendToBase(std::uint8_t code, const OrderCause &cause);

// The code the base was last given, if any: the port latches it.
std::optional<std::uint8_t> lastBaseCode();

// What the port holds now: the last order it took, why it was given, and
// since when that code has stood on the lines (a repeat of the same code
// keeps the time it was first written).
struct LatchedOrder {
    std::uint8_t code;
    OrderCause cause;
    std::chrono::steady_clock::time_point since;
};
std::optional<LatchedOrder> latchedBaseOrder();
// An order that reached the port by another way than SendToBase (the stop
// guard's, while the station stood still): the port holds it now.
void noteLatchedElsewhere(std::uint8_t code, const OrderCause &cause);

// The backend SendToBase writes to; not owned. Null drops every byte. The
// refusals of the port being left are logged first.
void setBasePort(PortBackend *port);

// Told, at the very order that changed it, why the port refuses orders, or
// an empty reason once it takes them again. Empty: nobody is told.
void setBasePortFaultListener(std::function<void(const std::string &reason)> listener);

// Told of every order right after the port's answer (an empty error_code:
// written), on the same thread: the journal and the title follow the port
// through it. Listening ends with the object.
using BaseOrderListener = std::function<void(std::uint8_t code, const OrderCause &cause, std::error_code outcome)>;
class BaseOrderListening {
public:
    explicit BaseOrderListening(BaseOrderListener listener);
    ~BaseOrderListening();
    BaseOrderListening(const BaseOrderListening &) = delete;
    BaseOrderListening &operator=(const BaseOrderListening &) = delete;

private:
    BaseOrderListener listener_;
};
