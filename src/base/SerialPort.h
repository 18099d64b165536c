#pragma once

#include "base/PortBackend.h"
#include "base/SerialSpec.h"
#include "posix/FdHandle.h"

#include <string>

// A base on a serial line (a microcontroller board on USB): the same one-byte
// orders, on a line opened raw, 8N1, for this station alone. A device that
// goes away (the cable pulled) makes the port lost; reopen() takes the
// path again, which a stable name (/dev/serial/by-id/...) may now point
// elsewhere.
class SerialPort final : public PortBackend {
public:
    // Throws PortOpenError: the device cannot be had, is another station's,
    // or refuses the rate.
    explicit SerialPort(SerialSettings settings);
    std::error_code write(std::uint8_t byte) override;
    std::string description() const override;
    bool lost() override;
    bool reopen() override;
    std::string lossReason() const override { return lossReason_; } // empty while it is not lost

private:
    void markLost(const std::string &why);

    SerialSettings settings_;
    FdHandle fd_;
    std::string lossReason_;
};
