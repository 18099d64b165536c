#include "SendToBase.h"

#include "PortBackend.h"

namespace {
PortBackend *currentPort = nullptr;
std::optional<std::uint8_t> lastCode;
} // namespace

void setBasePort(PortBackend *port) { currentPort = port; }

std::optional<std::uint8_t> lastBaseCode() { return lastCode; }

void SendToBase(std::uint8_t code)
{
    lastCode = code;
    if (currentPort)
        currentPort->write(code);
}
