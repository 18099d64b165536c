#include "PortBackend.h"
#include "SendToBase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string openError(const std::string &spec)
{
    try {
        openPort(spec);
    } catch (const PortOpenError &error) {
        return error.what();
    }
    return {};
}

TEST(TracePort, AppendsExactlyTheBytesOrderedAndKeepsWhatWasThere)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("port").toStdString();
    std::ofstream(path, std::ios::binary) << "x";
    {
        auto opened = openPort("trace:" + path);
        EXPECT_TRUE(opened.warning.empty());
        EXPECT_EQ(opened.port->description(), "trace:" + path);
        setBasePort(opened.port.get());
        for (std::uint8_t code : {0, 1, 9, 9, 7})
            SendToBase(code);
        // Each order is in the file the moment it is written, not at close.
        EXPECT_EQ(readFile(path), std::string("x\x00\x01\x09\x09\x07", 6));
        setBasePort(nullptr);
    }
}

TEST(PortSpec, RefusesWhatItCannotOpenWithAClearMessage)
{
    struct Case {
        std::string spec;
        std::string expected;
    };
    const Case cases[] = {
        {"ppdev:/dev/no-such-parport", "cannot open /dev/no-such-parport: No such file or directory"},
        {"trace:/no/such/folder/file", "cannot open trace file /no/such/folder/file: No such file or directory"},
        {"io:", "names nothing after \"io:\""},
        {"io:0x37g", "bad I/O address \"0x37g\""},
        {"io:0x10000", "bad I/O address"},
        {"trace:", "names nothing after \"trace:\""},
        {"lpt1", "unknown port spec \"lpt1\""},
        {"", "unknown port spec"},
    };
    for (const Case &c : cases)
        EXPECT_NE(openError(c.spec).find(c.expected), std::string::npos) << c.spec << ": " << openError(c.spec);
}

TEST(PortSpec, DirectIoWithoutPermissionIsRefused)
{
    // Root may hold CAP_SYS_RAWIO, so try from a child that has given up root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && setuid(65534) != 0)
            _exit(3);
        const std::string message = openError("io:0x378");
        _exit(message.find("cannot get access to I/O port io:0x378 (needs root or CAP_SYS_RAWIO)") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PortSpec, AutoFallsBackToNowhereWithAWarningWhenNoParportCanBeClaimed)
{
    if (access("/dev/parport0", F_OK) == 0)
        GTEST_SKIP() << "this machine has a parallel port";
    auto opened = openPort("auto");
    EXPECT_EQ(opened.port->description(), "none");
    EXPECT_NE(opened.warning.find("/dev/parport0"), std::string::npos) << opened.warning;
    opened.port->write(9); // goes nowhere, and says nothing
}

} // namespace
