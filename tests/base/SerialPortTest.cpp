/*
 * Checks serial ports against pseudo-terminal pairs that stand in for the line. openPort and
 * openError take a spec string such as serial:PATH,OPTIONS, and PtyPair lets a test read the
 * line's termios settings and bytes from the other side. The tests cover raw 8N1 setup and its
 * options, exact byte output, exclusive holding and spec errors. They also cover permission and
 * busy messages seen from a child process without root, hang-up detection, and reopening through a
 * stable name. Device listing is checked in a temporary directory holding device-like names.
 */
#include "base/SerialPort.h"
#include "app/PortSpec.h"
#include "base/DeviceAccess.h"
#include "base/PortBackend.h"
#include "tests/base/OpenError.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

TEST(SerialPort, OpensTheLineRawAtTheRateAndWithTheOptionsAsked)
{
    struct Case {
        std::string options;
        speed_t speed;
        unsigned baud;
        bool rtsCts;
        bool hangUpOnClose;
    };
    // An empty option list gives 9600 with hang-up on close. rtscts sets CRTSCTS, noreset clears
    // HUPCL, and options may come before the rate.
    const Case cases[] = {
        {"", B9600, 9600, false, true},
        {",115200", B115200, 115200, false, true},
        {",1200,rtscts", B1200, 1200, true, true},
        {",noreset,57600", B57600, 57600, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("serial:PTY" + c.options);
        PtyPair pty; // a new pair starts cooked, echoing, at 38400
        const auto opened = openPort("serial:" + pty.slavePath() + c.options);
        const termios line = pty.settings();
        EXPECT_EQ(::cfgetospeed(&line), c.speed);
        EXPECT_EQ(::cfgetispeed(&line), c.speed);
        EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB), 0u) << "8N1";
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "no echo, no line editing";
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u) << "no software flow control, no translation";
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        EXPECT_EQ(bool(line.c_cflag & CRTSCTS), c.rtsCts);
        EXPECT_EQ(bool(line.c_cflag & HUPCL), c.hangUpOnClose);
        // The description names the rate even when the spec gives none, so the first case reads
        // back with ,9600.
        EXPECT_EQ(opened.port->description(), "serial:" + pty.slavePath() + "," + std::to_string(c.baud));
    }
}

TEST(SerialPort, WritesEachOrderAsOneByteInOrder)
{
    PtyPair pty;
    const auto opened = openPort("serial:" + pty.slavePath() + ",115200");
    // The length is passed explicitly so the leading zero byte stays in the ten-byte string.
    const std::string codes("\x00\x01\x02\x07\x09\x05\x06\x08\x03\x04", 10);
    for (char code : codes)
        ASSERT_FALSE(opened.port->write(std::uint8_t(code)));
    // Asking for one byte more than was written means any byte the port added would show in the
    // result.
    EXPECT_EQ(pty.read(codes.size() + 1, 300ms), codes) << "nothing added, nothing translated";
}

TEST(SerialPort, IsHeldByOneStationAtATime)
{
    PtyPair pty;
    const std::string spec = "serial:" + pty.slavePath();
    {
        const auto first = openPort(spec);
        // The first port is still in scope here, so a second open of the same line is refused. An
        // empty result below means the open succeeded.
        EXPECT_EQ(openError(spec), "cannot use " + pty.slavePath() + ": another station or program holds it");
    }
    EXPECT_EQ(openError(spec), "") << "the line is free again once the first station has let it go";
}

TEST(SerialPort, RefusesASpecItCannotHonourWithAClearMessage)
{
    PtyPair pty;
    const std::string path = pty.slavePath();
    struct Case {
        std::string spec;
        std::string expected;
    };
    // Each expected text is matched as part of the whole message, so the rest of the message, such
    // as what follows the trailing semicolon of the last case, is not checked.
    const Case cases[] = {
        {"serial:", "names no device"},
        {"serial:," + std::to_string(9600), "names no device"},
        {"serial:" + path + ",12345",
         "serial rate 12345 is not one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"},
        {"serial:" + path + ",fast", "unknown serial option \"fast\""},
        {"serial:" + path + ",", "unknown serial option \"\""},
        {"serial:" + path + ",repeat=19", "bad repeat=19 (expected 20 to 1000 milliseconds)"},
        {"serial:" + path + ",repeat=1001", "bad repeat=1001"},
        {"serial:" + path + ",repeat=", "bad repeat="},
        {"serial:/dev/null", "cannot use /dev/null: not a serial line"},
        {"serial:/dev/no-such-serial", "cannot open /dev/no-such-serial: No such file or directory; "},
    };
    for (const Case &c : cases)
        EXPECT_NE(openError(c.spec).find(c.expected), std::string::npos) << c.spec << ": " << openError(c.spec);
}

TEST(SerialPort, TheRepeatIsTakenFromTheSpec)
{
    PtyPair pty;
    // No repeat option gives 0 ms. 20 and 1000 are the accepted ends, matching the range in the
    // rejection text above.
    EXPECT_EQ(openPort("serial:" + pty.slavePath()).repeat, 0ms);
    EXPECT_EQ(openPort("serial:" + pty.slavePath() + ",repeat=20").repeat, 20ms);
    EXPECT_EQ(openPort("serial:" + pty.slavePath() + ",115200,repeat=1000,noreset").repeat, 1000ms);
}

// As a user outside the device's group: in a child that gives up root.
std::string refusalAsNobody(const std::string &spec)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string said = "the child could not give up root";
        // Supplementary groups must be dropped and the group set before setuid, since a process
        // that has given up root may no longer change them. If any step fails, the child reports
        // that instead of an open error.
        if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0)
            said = openError(spec);
        // _exit ends the child without running the exit handlers and destructors it inherited
        // through fork.
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char chunk[512];
    // The parent has already closed its write end, so read returns 0 once the child exits and the
    // loop ends.
    for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, std::size_t(got));
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

TEST(SerialPort, ADeviceTheUserMayNotOpenNamesItsGroupAndTheFix)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a device to another group and dropping to nobody needs root";
    const group *dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr) << "Debian has a dialout group";
    PtyPair pty;
    // Root owns the slave and only the dialout group gets read and write (mode 0660), so the
    // child, once it drops root, falls outside both.
    ASSERT_EQ(::chown(pty.slavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0660), 0);
    // The message names the owning group and the command to join it, with the user the child runs
    // as.
    EXPECT_EQ(refusalAsNobody("serial:" + pty.slavePath()),
              "cannot open " + pty.slavePath()
                  + ": Permission denied; it belongs to group dialout: run sudo usermod -aG dialout nobody, then "
                    "log in again");
}

TEST(SerialPort, AProgramThatIsNotRootCannotOpenTheLineWhileAStationHoldsIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a second user to try the line needs root";
    PtyPair pty;
    // Mode 0666 takes permissions out of the way, so the only refusal left is that a station holds
    // the line. This message differs from the one a second open in the same process gives.
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    const auto held = openPort("serial:" + pty.slavePath());
    EXPECT_EQ(refusalAsNobody("serial:" + pty.slavePath()),
              "cannot open " + pty.slavePath() + ": Device or resource busy; another program holds it for itself");
}

TEST(DeviceAccess, ListsTheDevicesPresentStableNamesFirstWithWhatTheyPointTo)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    std::filesystem::create_directories(root + "/serial/by-id");
    for (const char *device : {"/ttyUSB3", "/ttyACM0", "/parport1", "/ttyS0"})
        std::ofstream(root + device).put('\0');
    std::filesystem::create_symlink("../../ttyACM0", root + "/serial/by-id/usb-Arduino_Uno-if00");
    // Plain files stand in for devices. The by-id link comes first with its target in parentheses,
    // parport1 is left out of the serial list, and ttyS0, though created, is not expected.
    EXPECT_EQ(presentDevices(DeviceKind::Serial, root),
              (std::vector<std::string>{root + "/serial/by-id/usb-Arduino_Uno-if00 (" + root + "/ttyACM0)",
                                        root + "/ttyUSB3", root + "/ttyACM0"}));
    // portListText lists parallel ports, with the ppdev: prefix, before serial lines with serial:,
    // one per line.
    EXPECT_EQ(portListText(root), "ppdev:" + root + "/parport1\nserial:" + root + "/serial/by-id/usb-Arduino_Uno-if00 ("
                                      + root + "/ttyACM0)\nserial:" + root + "/ttyUSB3\nserial:" + root + "/ttyACM0\n");
    // A directory with none of these devices yields a single explanatory line rather than an empty
    // text.
    EXPECT_EQ(portListText(root + "/serial"), "no parallel port or serial line is present\n");
}

// The two ways a pulled cable shows: the next order's write fails, or the
// line's hang-up is looked for while nothing is ordered.
TEST(SerialPort, AHangUpMakesThePortLostUntilItIsReopened)
{
    for (const bool byWrite : {true, false}) {
        SCOPED_TRACE(byWrite ? "seen by a write" : "seen by looking");
        PtyPair pty;
        const auto opened = openPort("serial:" + pty.slavePath());
        auto &port = static_cast<SerialPort &>(*opened.port);
        ASSERT_FALSE(port.lost());
        pty.unplug();
        if (byWrite) {
            EXPECT_EQ(port.write(7), portLostError());
        }
        // In the looking path nothing was written, so lost() itself must notice the hang-up.
        EXPECT_TRUE(port.lost());
        EXPECT_FALSE(port.lossReason().empty());
        EXPECT_EQ(port.write(9), portLostError()) << "a lost port takes nothing until it is reopened";
        EXPECT_TRUE(port.lost());
    }
}

TEST(SerialPort, ReopensAStableNameThatNowPointsToAnotherDevice)
{
    QTemporaryDir dir;
    const std::string link = dir.filePath("usb-board-if00").toStdString();
    auto first = std::make_unique<PtyPair>();
    std::filesystem::create_symlink(first->slavePath(), link);
    const auto opened = openPort("serial:" + link + ",19200");
    PortBackend &port = *opened.port;
    // As udev does, the stable name goes with the device: a dangling link
    // could meet another program's pseudo-terminal under the same number.
    std::filesystem::remove(link);
    first->unplug();
    ASSERT_EQ(port.write(7), portLostError());
    // The link was removed before the unplug, so reopen finds nothing under the name, returns
    // false and leaves the port lost.
    EXPECT_FALSE(port.reopen()) << "nothing under the name yet";
    EXPECT_TRUE(port.lost());
    PtyPair second;
    std::filesystem::create_symlink(second.slavePath(), link);
    ASSERT_TRUE(port.reopen());
    EXPECT_FALSE(port.lost());
    ASSERT_FALSE(port.write(9));
    EXPECT_EQ(second.read(1), "\x09");
    // Reopening applies the same rate and raw mode to the new device. The description keeps the
    // link's name rather than the path it resolves to.
    const termios line = second.settings();
    EXPECT_EQ(::cfgetospeed(&line), speed_t(B19200)) << "the new device is set up as the first was";
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(port.description(), "serial:" + link + ",19200");
}

} // namespace
