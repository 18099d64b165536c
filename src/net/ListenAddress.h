#pragma once

#include <optional>
#include <string>

#include <netinet/in.h>

// Why this machine cannot listen on `address` (network byte order), or
// nothing. Asked at start-up: an address that is no interface's would
// leave the station deaf to every client for its whole run.
std::optional<std::string> whyCannotListenOn(in_addr_t address);
