/*
 * Tests how port specs open or fail with a message, and how a BasePort writes orders through the
 * port it wraps. openPort turns a spec text into a port and a warning, and openError turns its
 * refusal into text for comparison. BasePort sends one byte per code and reports write faults to a
 * listener and on standard error. Refusals of direct I/O are forced in a forked child under a
 * seccomp filter, so the user and capability changes never reach the test process.
 */
#include "app/PortSpec.h"
#include "base/BasePort.h"
#include "base/PortBackend.h"
#include "tests/base/OpenError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TracePort, AppendsExactlyTheBytesOrderedAndKeepsWhatWasThere)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("port").toStdString();
    // One byte is written first, and the trace port must add after it rather than empty the file.
    std::ofstream(path, std::ios::binary) << "x";
    {
        // An existing regular file opens without a warning, and the port describes itself by the
        // spec it was given.
        auto opened = openPort("trace:" + path);
        EXPECT_TRUE(opened.warning.empty());
        EXPECT_EQ(opened.port->description(), "trace:" + path);
        BasePort port(opened.port.get());
        // Codes 0, 1, 9, 9, 7 go out one byte each, repeats included, so the file holds x and five
        // bytes, six in all; the expected text needs an explicit length because the 0 byte would
        // end a plain literal.
        for (std::uint8_t code : {0, 1, 9, 9, 7})
            port.send(code, {});
        // Each order is in the file the moment it is written, not at close.
        EXPECT_EQ(readFile(path), std::string("x\x00\x01\x09\x09\x07", 6));
    }
}

TEST(PortSpec, RefusesWhatItCannotOpenWithAClearMessage)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo").toStdString();
    // The FIFO is made before the cases are built so that a trace spec can name it while it has no
    // reader.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string spec;
        std::string expected;
    };
    const Case cases[] = {
        {"ppdev:/dev/no-such-parport", "cannot open /dev/no-such-parport: No such file or directory"},
        {"trace:/no/such/folder/file", "cannot open trace file /no/such/folder/file: No such file or directory"},
        // Opening a FIFO for writing would wait for a reader forever.
        {"trace:" + fifo,
         "cannot open trace file " + fifo + ": it is a FIFO that nothing reads (start its reader first)"},
        {"io:", "names nothing after \"io:\""},
        {"io:0x37g", "bad I/O address \"0x37g\""},
        {"io:0x10000", "bad I/O address"},
        {"trace:", "names nothing after \"trace:\""},
        {"lpt1", "unknown port spec \"lpt1\""},
        {"", "unknown port spec"},
    };
    // Messages are matched by substring, so each expected text is only the part that must appear;
    // openError is called again just to show the full message on failure.
    for (const Case &c : cases)
        EXPECT_NE(openError(c.spec).find(c.expected), std::string::npos) << c.spec << ": " << openError(c.spec);
}

// In a child process, so that what it gives up stays given up there: runs
// `restrict`, makes ioperm fail with `error` (a seccomp filter) and opens io:0x378.
std::string ioErrorInChild(int error, const std::function<bool()> &restrict)
{
    int output[2];
    if (pipe(output) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(output[0]);
        // The filter loads the system call number, returns the chosen errno for ioperm (masked to
        // the data bits a seccomp return carries), and allows every other call.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ioperm, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (error & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // Installing a filter without CAP_SYS_ADMIN needs no_new_privs first, as after asNobody;
        // failing any step exits with 3, a short write of the message with 4, and the parent
        // expects 0.
        if (!restrict() || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            _exit(3);
        // _exit keeps the child from running the atexit handlers and stdio flushes it inherited
        // from the test process.
        const std::string message = openError("io:0x378");
        _exit(write(output[1], message.data(), message.size()) == ssize_t(message.size()) ? 0 : 4);
    }
    // The parent closes its write end so that read sees end of file once the child has exited.
    close(output[1]);
    std::string message;
    char chunk[256];
    for (ssize_t got; (got = read(output[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, got);
    close(output[0]);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return message;
}

bool asIs() { return true; }

bool asNobody() { return setuid(65534) == 0; }

// Clears CAP_SYS_RAWIO from the effective set only, leaving the user root; version 3 takes two
// 32-bit words per set, picked by CAP_TO_INDEX.
bool withoutRawIo()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, sets) != 0)
        return false;
    sets[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective &= ~CAP_TO_MASK(CAP_SYS_RAWIO);
    return syscall(SYS_capset, &header, sets) == 0;
}

TEST(PortSpec, DirectIoThatIsRefusedSaysWhatIsMissing)
{
    // Root with and without the capability and another user can only be set up starting from root.
    if (getuid() != 0)
        GTEST_SKIP() << "the cases of a root process need root";
    const std::string prefix = "cannot get access to I/O port io:0x378: ";
    const struct {
        const char *who;
        int error;
        bool (*restrict)();
        std::string expected;
    } cases[] = {
        {"no ioperm in the kernel", ENOSYS, asIs,
         prefix + "Function not implemented (this kernel has no ioperm: use ppdev:/dev/parportN)"},
        {"a locked-down kernel", EPERM, asIs,
         prefix
             + "Operation not permitted (refused although this process holds CAP_SYS_RAWIO: the kernel may be "
               "locked down; use ppdev:/dev/parportN)"},
        {"root without the capability", EPERM, withoutRawIo,
         prefix + "Operation not permitted (this process runs as root but without CAP_SYS_RAWIO)"},
        {"another user", EPERM, asNobody, prefix + "Operation not permitted (needs root or CAP_SYS_RAWIO)"},
        {"another reason", EINVAL, asIs, prefix + "Invalid argument"},
    };
    // Each case pairs the forced errno with a restriction, and the message must add the matching
    // hint: ENOSYS names a kernel without ioperm, EPERM is split three ways by who the process is,
    // and any other errno is given bare.
    for (const auto &c : cases)
        EXPECT_EQ(ioErrorInChild(c.error, c.restrict), c.expected) << c.who;
}

TEST(PortSpec, AutoFallsBackToNowhereWithAWarningWhenNoParportCanBeClaimed)
{
    // Runs only where /dev/parport0 is absent, so auto cannot claim it and must fall back.
    if (access("/dev/parport0", F_OK) == 0)
        GTEST_SKIP() << "this machine has a parallel port";
    auto opened = openPort("auto");
    EXPECT_EQ(opened.port->description(), "none");
    EXPECT_NE(opened.warning.find("/dev/parport0"), std::string::npos) << opened.warning;
    opened.port->write(9); // goes nowhere, and says nothing
}

// A FIFO whose reader has stopped reading fills up: the orders it cannot take
// are refused at once rather than freezing the window, the listener hears of
// it once, and again once the reader catches up.
TEST(TracePort, APipeThatCannotTakeAnOrderRefusesItAtOnceAndTheListenerIsToldOfEachChange)
{
    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader is opened non-blocking first, so the FIFO has a reader when openPort opens it for
    // writing; it stays unread until the pipe fills.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    auto opened = openPort("trace:" + fifo);
    std::vector<std::string> told;
    auto basePort = std::make_unique<BasePort>(opened.port.get());
    basePort->setFaultListener([&](const std::string &reason) { told.push_back(reason); });

    testing::internal::CaptureStderr();
    int taken = 0;
    // Code 5 goes out until the listener is first told, capped at 1 << 20 orders; the 100 sends of
    // 9 after that must not tell it again.
    for (; taken < (1 << 20) && told.empty(); ++taken)
        basePort->send(5, {});
    for (int i = 0; i < 100; ++i)
        basePort->send(9, {});
    const std::string whileFull = testing::internal::GetCapturedStderr();
    EXPECT_EQ(told, std::vector<std::string>{"Resource temporarily unavailable"}) << "after " << taken << " orders";

    char sink[4096];
    // Draining the reader makes room, so the next send succeeds and the listener is told an empty
    // reason.
    while (read(reader, sink, sizeof sink) > 0) {
    }
    basePort->send(9, {});
    EXPECT_EQ(told, (std::vector<std::string>{"Resource temporarily unavailable", ""}));

    testing::internal::CaptureStderr();
    // The recovery line is expected on standard error when the BasePort is destroyed: 100 lost,
    // 101 in all, against 1 lost, 1 in all in the line written when the pipe first filled.
    basePort.reset();
    const std::string atEnd = testing::internal::GetCapturedStderr();
    close(reader);
    const std::string port = "basestation: trace:" + fifo;
    EXPECT_EQ(whileFull, port + " refuses orders (Resource temporarily unavailable): 1 lost, 1 in all\n");
    EXPECT_EQ(atEnd, port + " takes orders again: 100 lost, 101 in all\n");
}

} // namespace
