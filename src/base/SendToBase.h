#pragma once

#include <cstdint>

class PortBackend;

// Every order to the base goes through here, on the user-interface thread.
void SendToBase(std::uint8_t code);

// The backend SendToBase writes to; not owned. Null drops every byte.
void setBasePort(PortBackend *port);
PortBackend *basePort();
