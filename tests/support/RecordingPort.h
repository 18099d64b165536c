#pragma once

#include "base/PortBackend.h"

#include <cstdint>
#include <vector>

// Stands in for the parallel port: remembers every byte ordered, in order,
// and is the port of SendToBase for its lifetime (one at a time).
class RecordingPort final : public PortBackend {
public:
    RecordingPort();
    ~RecordingPort() override;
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
};
