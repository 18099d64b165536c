/*
 * Implements the backends for direct port I/O, the kernel's parallel-port device and a trace file,
 * plus the error category a lost port answers with. Each constructor takes its resource or throws
 * PortOpenError naming the device and the system's reason; write then reports failure as an
 * error_code and never throws. Where a message depends on errno, errno is copied right after the
 * failing call.
 */
#include "base/PortBackends.h"

#include "base/DeviceAccess.h"
#include "posix/ByteWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Its message ignores the value; PortFaultLog tells a loss from a refusal by this category's
// identity, not by its text.
class PortLostCategory final : public std::error_category {
public:
    const char *name() const noexcept override { return "port lost"; }
    std::string message(int) const override { return "the device went away"; }
};

std::string withReason(const std::string &what, int error) { return what + ": " + std::strerror(error); }

// Must be called straight after the failing call, before anything else can overwrite errno.
std::error_code lastError() { return {errno, std::generic_category()}; }

// Queries this process (pid 0) directly; a failed query counts as not holding the capability, so
// the hint falls through to the root checks below.
bool holdsRawIo()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, sets) != 0)
        return false;
    return sets[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective & CAP_TO_MASK(CAP_SYS_RAWIO);
}

// What the operator can do about a refused ioperm: root is not always
// enough, and some kernels have no port I/O from user space at all.
std::string ioAccessHint(int error)
{
    if (error == ENOSYS)
        return " (this kernel has no ioperm: use ppdev:/dev/parportN)";
    if (error != EPERM)
        return {};
    if (holdsRawIo())
        return " (refused although this process holds CAP_SYS_RAWIO: the kernel may be locked down; use "
               "ppdev:/dev/parportN)";
    // Reached as root only when the capability check above failed, so root without CAP_SYS_RAWIO
    // is told apart from a locked-down kernel.
    if (::geteuid() == 0)
        return " (this process runs as root but without CAP_SYS_RAWIO)";
    return " (needs root or CAP_SYS_RAWIO)";
}

bool isFifo(const std::string &path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

const std::error_category &portLostCategory()
{
    static const PortLostCategory category;
    return category;
}

std::error_code portLostError() { return {1, portLostCategory()}; }

IoPort::IoPort(unsigned address) : address_(address)
{
    // Asks for exactly one port, the data register at address_; errno is saved first because
    // description() and the string building run before the throw.
    if (ioperm(address_, 1, 1) != 0) {
        const int error = errno;
        throw PortOpenError(withReason("cannot get access to I/O port " + description(), error) + ioAccessHint(error));
    }
}

std::error_code IoPort::write(std::uint8_t byte)
{
    // outb reports nothing, so this write always answers success.
    outb(byte, address_);
    return {};
}

std::string IoPort::description() const
{
    char text[32];
    std::snprintf(text, sizeof text, "io:0x%x", address_);
    return text;
}

PpdevPort::PpdevPort(const std::string &device) : device_(device), fd_(::open(device_.c_str(), O_RDWR | O_CLOEXEC))
{
    if (!fd_.isOpen())
        throw PortOpenError(openFailureText(device_, errno, DeviceKind::Parallel));
    // The claim holds for the object's life and ends with the destructor's PPRELEASE; a failed
    // claim throws, so the destructor never releases a port that was not claimed.
    if (ioctl(fd_.get(), PPCLAIM) != 0) {
        const int error = errno;
        fd_.reset();
        throw PortOpenError(withReason("cannot claim " + device_, error));
    }
}

PpdevPort::~PpdevPort()
{
    if (fd_.isOpen())
        ioctl(fd_.get(), PPRELEASE);
}

std::error_code PpdevPort::write(std::uint8_t byte)
{
    unsigned char data = byte;
    if (ioctl(fd_.get(), PPWDATA, &data) != 0)
        return lastError();
    return {};
}

std::string PpdevPort::description() const { return "ppdev:" + device_; }

// Non-blocking, so that a FIFO nobody reads fails at start-up instead of
// hanging it, and a pipe whose reader has fallen behind refuses the order
// instead of freezing the window.
TracePort::TracePort(const std::string &path)
    : path_(path), fd_(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644))
{
    if (fd_.isOpen())
        return;
    const int error = errno;
    // A non-blocking write-only open of a FIFO without a reader fails with ENXIO; isFifo tells
    // that case from other ENXIO causes, and errno was saved because it calls stat.
    if (error == ENXIO && isFifo(path_))
        throw PortOpenError("cannot open trace file " + path_
                            + ": it is a FIFO that nothing reads (start its reader first)");
    throw PortOpenError(withReason("cannot open trace file " + path_, error));
}

std::error_code TracePort::write(std::uint8_t byte) { return writeByte(fd_.get(), byte); }

std::string TracePort::description() const { return "trace:" + path_; }
