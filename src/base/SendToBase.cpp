/*
 * Keeps the current port, its fault log, the listeners and the latched order in file-level state.
 * SendToBase writes, latches only on success, feeds the outcome to the fault log, then tells every
 * listener.
 */
#include "base/SendToBase.h"

#include "base/PortBackend.h"
#include "base/PortFaultLog.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {
PortBackend *currentPort = nullptr;
std::optional<PortFaultLog> faultLog;
std::function<void(const std::string &)> faultListener;
std::vector<const BaseOrderListener *> orderListeners;
std::optional<std::uint8_t> lastCode;
std::optional<LatchedOrder> latched;

void latch(std::uint8_t code, const OrderCause &cause)
{
    // The same code again keeps its since time and only takes the new cause; another code restarts
    // the clock.
    if (latched && latched->code == code)
        latched->cause = cause;
    else
        latched = LatchedOrder{code, cause, std::chrono::steady_clock::now()};
}

} // namespace

void setBasePort(PortBackend *port)
{
    // Flushed before the reset so held-back counts are written under the old port's name.
    if (faultLog)
        faultLog->flush();
    faultLog.reset();
    currentPort = port;
    latched.reset();
    if (port)
        faultLog.emplace(port->description(), stderr);
}

void setBasePortFaultListener(std::function<void(const std::string &reason)> listener)
{
    faultListener = std::move(listener);
}

BaseOrderListening::BaseOrderListening(BaseOrderListener listener) : listener_(std::move(listener))
{
    // Registers its own member's address; the object cannot be copied, so the address stays valid
    // until the destructor erases it.
    orderListeners.push_back(&listener_);
}

BaseOrderListening::~BaseOrderListening() { std::erase(orderListeners, &listener_); }

std::optional<std::uint8_t> lastBaseCode() { return lastCode; }

std::optional<LatchedOrder> latchedBaseOrder() { return latched; }

void noteLatchedElsewhere(std::uint8_t code, const OrderCause &cause)
{
    lastCode = code;
    latch(code, cause);
}

void SendToBase(std::uint8_t code, const OrderCause &cause)
{
    lastCode = code;
    if (!currentPort)
        return;
    const std::error_code outcome = currentPort->write(code);
    if (!outcome)
        latch(code, cause);
    // faultLog is always set when currentPort is, since setBasePort creates one for every port it
    // is given.
    if (faultLog->note(outcome, PortFaultLog::Clock::now()) && faultListener)
        faultListener(outcome ? outcome.message() : std::string());
    for (const BaseOrderListener *listener : orderListeners)
        (*listener)(code, cause, outcome);
}
