#pragma once

#include "base/PortBackend.h"
#include "posix/FdHandle.h"

#include <string>

// Direct port I/O on the data register only; needs root or CAP_SYS_RAWIO.
class IoPort final : public PortBackend {
public:
    explicit IoPort(unsigned address);
    std::error_code write(std::uint8_t byte) override;
    std::string description() const override;

private:
    unsigned address_;
};

// The kernel's parallel-port device, claimed once for the whole run.
class PpdevPort final : public PortBackend {
public:
    explicit PpdevPort(const std::string &device);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;
    std::error_code write(std::uint8_t byte) override;
    std::string description() const override;

private:
    std::string device_;
    FdHandle fd_;
};

// A file that receives every byte the moment it is ordered, one write(2)
// each, so another program can follow the orders as they happen.
class TracePort final : public PortBackend {
public:
    explicit TracePort(const std::string &path);
    std::error_code write(std::uint8_t byte) override;
    std::string description() const override;

private:
    std::string path_;
    FdHandle fd_;
};

// A port with nothing behind it, for running without a base.
class NullPort final : public PortBackend {
public:
    std::error_code write(std::uint8_t) override { return {}; }
    std::string description() const override { return "none"; }
};
