#include "base/SendToBase.h"

#include "base/PortBackend.h"
#include "base/PortFaultLog.h"

#include <cstdio>
#include <utility>

namespace {
PortBackend *currentPort = nullptr;
std::optional<PortFaultLog> faultLog;
std::function<void(const std::string &)> faultListener;
std::optional<std::uint8_t> lastCode;
} // namespace

void setBasePort(PortBackend *port)
{
    if (faultLog)
        faultLog->flush();
    faultLog.reset();
    currentPort = port;
    if (port)
        faultLog.emplace(port->description(), stderr);
}

void setBasePortFaultListener(std::function<void(const std::string &reason)> listener)
{
    faultListener = std::move(listener);
}

std::optional<std::uint8_t> lastBaseCode() { return lastCode; }

void SendToBase(std::uint8_t code)
{
    lastCode = code;
    if (!currentPort)
        return;
    const std::error_code outcome = currentPort->write(code);
    if (faultLog->note(outcome, PortFaultLog::Clock::now()) && faultListener)
        faultListener(outcome ? outcome.message() : std::string());
}
