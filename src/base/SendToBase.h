#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class PortBackend;

// Every order to the base goes through here, on the user-interface thread.
void SendToBase(std::uint8_t code);

// The code the base was last given, if any: the port latches it.
std::optional<std::uint8_t> lastBaseCode();

// The backend SendToBase writes to; not owned. Null drops every byte. The
// refusals of the port being left are logged first.
void setBasePort(PortBackend *port);

// Told, at the very order that changed it, why the port refuses orders, or
// an empty reason once it takes them again. Empty: nobody is told.
void setBasePortFaultListener(std::function<void(const std::string &reason)> listener);
