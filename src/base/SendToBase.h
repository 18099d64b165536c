#pragma once

#include <cstdint>
#include <optional>

class PortBackend;

// Every order to the base goes through here, on the user-interface thread.
void SendToBase(std::uint8_t code);

// The code the base was last given, if any: the port latches it.
std::optional<std::uint8_t> lastBaseCode();

// The backend SendToBase writes to; not owned. Null drops every byte.
void setBasePort(PortBackend *port);
