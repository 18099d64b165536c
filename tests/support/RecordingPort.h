#pragma once

#include "base/BasePort.h"
#include "base/PortBackend.h"

#include <cstdint>
#include <vector>

// Stands in for the parallel port: remembers every byte ordered, in order,
// behind a station's port of its own (`base`).
class RecordingPort final : public PortBackend {
public:
    RecordingPort() = default;
    RecordingPort(const RecordingPort &) = delete;
    RecordingPort &operator=(const RecordingPort &) = delete;

    std::error_code write(std::uint8_t byte) override
    {
        bytes.push_back(byte);
        return {};
    }
    std::string description() const override { return "recording"; }
    // The bytes ordered since the last call.
    std::vector<std::uint8_t> take();

    std::vector<std::uint8_t> bytes;
    BasePort base{this};
};
