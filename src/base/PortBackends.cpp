#include "PortBackends.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

std::string withReason(const std::string &what, int error) { return what + ": " + std::strerror(error); }

} // namespace

void RefusalLog::report(const std::string &portName, int error)
{
    if (reported_)
        return;
    reported_ = true;
    std::fprintf(stderr, "basestation: %s refused a write (%s); further refusals are not logged\n", portName.c_str(),
                 std::strerror(error));
}

IoPort::IoPort(unsigned address) : address_(address)
{
    if (ioperm(address_, 1, 1) != 0) {
        const int error = errno;
        throw PortOpenError(
            withReason("cannot get access to I/O port " + description() + " (needs root or CAP_SYS_RAWIO)", error));
    }
}

void IoPort::write(std::uint8_t byte) { outb(byte, address_); }

std::string IoPort::description() const
{
    char text[32];
    std::snprintf(text, sizeof text, "io:0x%x", address_);
    return text;
}

PpdevPort::PpdevPort(const std::string &device) : device_(device)
{
    fd_ = ::open(device_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        throw PortOpenError(withReason("cannot open " + device_, errno));
    if (ioctl(fd_, PPCLAIM) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        throw PortOpenError(withReason("cannot claim " + device_, error));
    }
}

PpdevPort::~PpdevPort()
{
    if (fd_ >= 0) {
        ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
}

void PpdevPort::write(std::uint8_t byte)
{
    unsigned char data = byte;
    if (ioctl(fd_, PPWDATA, &data) != 0)
        refusals_.report(description(), errno);
}

std::string PpdevPort::description() const { return "ppdev:" + device_; }

TracePort::TracePort(const std::string &path) : path_(path)
{
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0)
        throw PortOpenError(withReason("cannot open trace file " + path_, errno));
}

TracePort::~TracePort() { ::close(fd_); }

void TracePort::write(std::uint8_t byte)
{
    ssize_t written;
    do {
        written = ::write(fd_, &byte, 1);
    } while (written < 0 && errno == EINTR);
    if (written != 1)
        refusals_.report(description(), written < 0 ? errno : EIO);
}

std::string TracePort::description() const { return "trace:" + path_; }
