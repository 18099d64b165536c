#include "base/SerialPort.h"

#include "base/DeviceAccess.h"
#include "base/SerialRates.h"
#include "posix/ByteWrite.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace {

// What a write says when the device itself is gone, not just busy.
bool deviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE; }

[[noreturn]] void refuse(const std::string &device, const std::string &why)
{
    throw PortOpenError("cannot use " + device + ": " + why);
}

// One station a line: the lock keeps out a second station (root included),
// TIOCEXCL any other program that is not root.
void takeAlone(int fd, const std::string &device)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        refuse(device, errno == EWOULDBLOCK ? "another station or program holds it" : std::strerror(errno));
    ::ioctl(fd, TIOCEXCL);
}

termios rawSettings(int fd, const SerialSettings &settings)
{
    termios line{};
    if (::tcgetattr(fd, &line) != 0)
        refuse(settings.path, std::string("not a serial line (") + std::strerror(errno) + ")");
    ::cfmakeraw(&line); // 8 data bits, no parity, no echo, no line editing
    line.c_cflag &= ~(CSTOPB | CRTSCTS | HUPCL);
    line.c_cflag |= CLOCAL | CREAD;
    if (settings.rtsCts)
        line.c_cflag |= CRTSCTS;
    if (!settings.noReset)
        line.c_cflag |= HUPCL;
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    const speed_t speed = *serialRate(settings.baud);
    ::cfsetispeed(&line, speed);
    ::cfsetospeed(&line, speed);
    return line;
}

// tcsetattr succeeds when any of the settings took, so the rate is read back.
void applySettings(int fd, const SerialSettings &settings)
{
    const termios wanted = rawSettings(fd, settings);
    termios taken{};
    if (::tcsetattr(fd, TCSANOW, &wanted) != 0 || ::tcgetattr(fd, &taken) != 0)
        refuse(settings.path, std::string("its settings are refused (") + std::strerror(errno) + ")");
    if (::cfgetospeed(&taken) != ::cfgetospeed(&wanted))
        refuse(settings.path, "the line cannot run at " + std::to_string(settings.baud) + " baud");
    if (settings.noReset) {
        const int dtr = TIOCM_DTR;
        ::ioctl(fd, TIOCMBIC, &dtr); // a line without modem lines (a pseudo-terminal) has nothing to lower
    }
}

FdHandle openLine(const SerialSettings &settings)
{
    // Non-blocking: neither the open (waiting for a carrier) nor a write
    // (a full output buffer) may hold the window up.
    FdHandle fd(::open(settings.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen())
        throw PortOpenError(openFailureText(settings.path, errno, DeviceKind::Serial));
    takeAlone(fd.get(), settings.path);
    applySettings(fd.get(), settings);
    return fd;
}

} // namespace

SerialPort::SerialPort(SerialSettings settings) : settings_(std::move(settings)), fd_(openLine(settings_)) {}

std::error_code SerialPort::write(std::uint8_t byte)
{
    if (!lossReason_.empty())
        return portLostError();
    const std::error_code outcome = writeByte(fd_.get(), byte);
    if (!outcome || !deviceGone(outcome.value()))
        return outcome;
    markLost(std::strerror(outcome.value()));
    return portLostError();
}

std::string SerialPort::description() const
{
    return "serial:" + settings_.path + "," + std::to_string(settings_.baud);
}

// A hang-up is seen without a write, so a cable pulled while nothing is
// ordered is told as soon as it is looked for.
bool SerialPort::lost()
{
    if (lossReason_.empty()) {
        pollfd line{fd_.get(), 0, 0};
        if (::poll(&line, 1, 0) == 1 && (line.revents & (POLLHUP | POLLERR | POLLNVAL)))
            markLost("the line hung up");
    }
    return !lossReason_.empty();
}

bool SerialPort::reopen()
{
    try {
        FdHandle fresh = openLine(settings_);
        fd_ = std::move(fresh);
    } catch (const PortOpenError &) {
        return false;
    }
    lossReason_.clear();
    return true;
}

void SerialPort::markLost(const std::string &why)
{
    lossReason_ = settings_.path + ": " + why;
    fd_.reset(); // the lock goes with it, for the device that comes back
}
