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
        if (refusals > 0) {
            --refusals;
            return std::make_error_code(std::errc::io_error);
        }
        bytes.push_back(byte);
        return {};
    }
    std::string description() const override { return "recording"; }
    // The bytes ordered since the last call.
    std::vector<std::uint8_t> take();

    std::vector<std::uint8_t> bytes;
    int refusals = 0; // the next writes the port refuses, as a full pipe or a pulled cable would
    BasePort base{this};
};
