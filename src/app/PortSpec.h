#pragma once

#include "base/PortBackend.h"

#include <chrono>
#include <memory>
#include <string>

struct PortOpenResult {
    std::unique_ptr<PortBackend> port;
    std::string warning; // non-empty when `auto` fell back to the virtual port
    // How often the latched order is written again; zero: once per order.
    std::chrono::milliseconds repeat{0};
};

// SPEC is one of auto, none, io:ADDRESS, ppdev:DEVICE, serial:PATH[,BAUD][,OPTION...],
// trace:PATH, sim[:ARGS].
// Throws PortOpenError for a malformed SPEC or one that cannot be opened.
// Here, at the start, since it knows every backend, the simulated base's too.
PortOpenResult openPort(const std::string &spec);
