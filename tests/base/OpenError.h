#pragma once

#include "app/PortSpec.h"

#include <string>

// Why SPEC cannot be opened, as the station would say it; empty when it opens.
inline std::string openError(const std::string &spec)
{
    try {
        openPort(spec);
    } catch (const PortOpenError &error) {
        return error.what();
    }
    return {};
}
