/*
 * Sends every order through one BasePort. send writes the byte to the backend and latches it when
 * written. The outcome goes to the fault log, which decides when the fault listener hears of a
 * change, and then to each listener. Listening objects add and remove their listener by address,
 * so they must not outlive the port.
 */
#include "base/BasePort.h"

#include "base/PortBackend.h"

#include <cstdio>
#include <utility>

BasePort::BasePort(PortBackend *backend) : backend_(backend)
{
    // Without a backend no fault log exists; send returns before using it.
    if (backend_)
        faultLog_.emplace(backend_->description(), stderr);
}

// The refusals that the quiet period held back are said as the port is left.
BasePort::~BasePort()
{
    if (faultLog_)
        faultLog_->flush();
}

std::string BasePort::description() const { return backend_ ? backend_->description() : "none"; }

void BasePort::setFaultListener(std::function<void(const std::string &reason)> listener)
{
    faultListener_ = std::move(listener);
}

BasePort::Listening::Listening(BasePort &port, BaseOrderListener listener) : port_(port), listener_(std::move(listener))
{
    port_.listeners_.push_back(&listener_);
}

BasePort::Listening::~Listening() { std::erase(port_.listeners_, &listener_); }

void BasePort::latch(std::uint8_t code, const OrderCause &cause)
{
    // The same code again keeps its first time, so since measures how long a code has stood, and
    // only the cause is refreshed.
    if (latched_ && latched_->code == code)
        latched_->cause = cause;
    else
        latched_ = LatchedOrder{code, cause, std::chrono::steady_clock::now()};
}

void BasePort::noteLatchedElsewhere(std::uint8_t code, const OrderCause &cause)
{
    lastCode_ = code;
    latch(code, cause);
}

// A refused order latches nothing: the port still holds the one before it.
void BasePort::send(std::uint8_t code, const OrderCause &cause)
{
    // Set before the backend check, so a dropped or refused order still counts as the last code
    // given.
    lastCode_ = code;
    if (!backend_)
        return;
    const std::error_code outcome = backend_->write(code);
    if (!outcome)
        latch(code, cause);
    // The listener hears only when the log reports a change, with an empty reason once writes
    // succeed again.
    if (faultLog_->note(outcome, PortFaultLog::Clock::now()) && faultListener_)
        faultListener_(outcome ? outcome.message() : std::string());
    for (const BaseOrderListener *listener : listeners_)
        (*listener)(code, cause, outcome);
}
