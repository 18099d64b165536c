#pragma once

#include "base/OrderCause.h"
#include "base/PortFaultLog.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

class PortBackend;

// What the port holds now: the last order it took, why it was given, and
// since when that code has stood on the lines (a repeat of the same code
// keeps the time it was first written).
struct LatchedOrder {
    std::uint8_t code;
    OrderCause cause;
    std::chrono::steady_clock::time_point since;
};

// Told of every order right after the port's answer (an empty error_code:
// written), on the same thread: the journal and the title follow the port
// through it.
using BaseOrderListener = std::function<void(std::uint8_t code, const OrderCause &cause, std::error_code outcome)>;

// The one path of every order to the base, on the user-interface thread:
// the station's port, the order it latches, its refusals on standard error
// and who follows it. Owned by the station's start; each station of a
// process has its own.
class BasePort {
public:
    // Writes to `backend`, not owned; null drops every byte.
    explicit BasePort(PortBackend *backend);
    ~BasePort();
    BasePort(const BasePort &) = delete;
    BasePort &operator=(const BasePort &) = delete;

    void send(std::uint8_t code, const OrderCause &cause);

    // The code the base was last given, if any, written or not.
    std::optional<std::uint8_t> lastCode() const { return lastCode_; }
    std::optional<LatchedOrder> latched() const { return latched_; }
    // An order that reached the port by another way than send (the stop
    // guard's, while the station stood still): the port holds it now.
    void noteLatchedElsewhere(std::uint8_t code, const OrderCause &cause);

    std::string description() const;

    // Told, at the very order that changed it, why the port refuses orders,
    // or an empty reason once it takes them again. Empty: nobody is told.
    void setFaultListener(std::function<void(const std::string &reason)> listener);

    // Listening ends with the object.
    class Listening {
    public:
        Listening(BasePort &port, BaseOrderListener listener);
        ~Listening();
        Listening(const Listening &) = delete;
        Listening &operator=(const Listening &) = delete;

    private:
        BasePort &port_;
        BaseOrderListener listener_;
    };

private:
    void latch(std::uint8_t code, const OrderCause &cause);

    PortBackend *backend_;
    std::optional<PortFaultLog> faultLog_;
    std::function<void(const std::string &)> faultListener_;
    std::vector<const BaseOrderListener *> listeners_;
    std::optional<std::uint8_t> lastCode_;
    std::optional<LatchedOrder> latched_;
};
