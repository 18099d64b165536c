#include "SendToBase.h"

#include "PortBackend.h"

namespace {
PortBackend *currentPort = nullptr;
}

void setBasePort(PortBackend *port) { currentPort = port; }

PortBackend *basePort() { return currentPort; }

void SendToBase(std::uint8_t code)
{
    if (currentPort)
        currentPort->write(code);
}
