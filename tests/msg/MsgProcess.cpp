/*
 * Helpers that start basestation-msg with QProcess and collect its result as an MsgRun, waiting at
 * most waitMs for each event. runMsg and runMsgInShell run it to the end. ListeningMsg starts
 * listen on port 0 and reads the port it announces on stderr. Tests can then read its printed
 * lines, count its sockets and stop it with a signal; it is killed on destruction if it is still
 * running.
 */
#include "tests/msg/MsgProcess.h"

#include <QDir>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

constexpr int waitMs = 20000;

} // namespace

MsgRun finished(QProcess &process)
{
    // qWaitFor keeps the event loop running so QProcess notices the exit; after a timeout the
    // failure is recorded, but the status and output read so far are still returned.
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, waitMs);
    EXPECT_TRUE(ended) << "basestation-msg did not end";
    return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

MsgRun runMsg(const QStringList &arguments, const QString &outputFile)
{
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(QStringLiteral(BASESTATION_MSG), arguments);
    return finished(process);
}

MsgRun runMsgInShell(const QString &commandLine)
{
    QProcess process;
    // The program path is passed as $0, so the command line can run it as "$0".
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), commandLine, QStringLiteral(BASESTATION_MSG)});
    return finished(process);
}

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    // The server closes when probe goes out of scope, so the returned port has no listener at the
    // moment it is returned.
    return probe.serverPort();
}

ListeningMsg::ListeningMsg(const QString &outputFile)
{
    if (!outputFile.isEmpty())
        process_.setStandardOutputFile(outputFile);
    process_.start(QStringLiteral(BASESTATION_MSG),
                   {QStringLiteral("listen"), QStringLiteral("--port"), QStringLiteral("0")});
    static const QRegularExpression announcement(QStringLiteral("listening on port (\\d+)\n"));
    QString err;
    const bool announced = QTest::qWaitFor(
        [&] {
            err += QString::fromLocal8Bit(process_.readAllStandardError());
            // Stderr is accumulated because each read removes the bytes it returns; the wait also
            // ends if the process has already exited.
            return announcement.match(err).hasMatch() || process_.state() == QProcess::NotRunning;
        },
        waitMs);
    EXPECT_TRUE(announced) << "basestation-msg listen said nothing";
    // Without a match the capture is empty and the port becomes 0, which the next check reports
    // along with the stderr text.
    port_ = announcement.match(err).captured(1).toUShort();
    EXPECT_NE(port_, 0) << err.toStdString();
}

ListeningMsg::~ListeningMsg()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

int ListeningMsg::openSockets() const
{
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(process_.processId()));
    int sockets = 0;
    // QDir::System makes the list include the links in /proc/PID/fd, whose targets such as
    // socket:[...] are not files; each link whose target starts with socket: is counted.
    for (const QString &fd : descriptors.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = descriptors.filePath(fd).toLocal8Bit();
        // The buffer is zeroed and readlink is given one byte less, so the target always ends in a
        // NUL for strncmp.
        if (::readlink(link.constData(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
            ++sockets;
    }
    return sockets;
}

QString ListeningMsg::nextLine()
{
    if (!QTest::qWaitFor([&] { return process_.canReadLine(); }, waitMs))
        return {};
    // chopped(1) drops the newline; an empty result means no whole line came within waitMs.
    return QString::fromLocal8Bit(process_.readLine()).chopped(1);
}

MsgRun ListeningMsg::stop(int signal)
{
    ::kill(pid_t(process_.processId()), signal);
    return finished(process_);
}
