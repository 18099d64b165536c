#pragma once

#include "PortBackend.h"

#include <string>

// Logs the first refused write of a backend on standard error, then stays
// quiet: the operator is never shown a port failure, and a refusal repeated
// every frame must not flood the log.
class RefusalLog {
public:
    void report(const std::string &portName, int error);

private:
    bool reported_ = false;
};

// Direct port I/O on the data register only; needs root or CAP_SYS_RAWIO.
class IoPort final : public PortBackend {
public:
    explicit IoPort(unsigned address);
    void write(std::uint8_t byte) override;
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
    void write(std::uint8_t byte) override;
    std::string description() const override;

private:
    std::string device_;
    int fd_ = -1;
    RefusalLog refusals_;
};

// A file that receives every byte the moment it is ordered, one write(2)
// each, so another program can follow the orders as they happen.
class TracePort final : public PortBackend {
public:
    explicit TracePort(const std::string &path);
    ~TracePort() override;
    TracePort(const TracePort &) = delete;
    TracePort &operator=(const TracePort &) = delete;
    void write(std::uint8_t byte) override;
    std::string description() const override;

private:
    std::string path_;
    int fd_ = -1;
    RefusalLog refusals_;
};

// A port with nothing behind it, for running without a base.
class NullPort final : public PortBackend {
public:
    void write(std::uint8_t) override {}
    std::string description() const override { return "none"; }
};
