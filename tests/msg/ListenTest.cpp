/*
 * Runs basestation-msg listen through ListeningMsg and talks to it with a TNMMsg client or a raw
 * socket. The tests check that each message prints as one escaped line and can be read before the
 * process ends. SIGINT and SIGTERM must end it with status 0, even while a connection waits for
 * the rest of a message. A failed write to stdout must end it with status 3, and a port already in
 * use with status 1.
 */
#include "tests/msg/MsgProcess.h"

#include "net/TNMMsg.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(Listen, EachMessageIsOneFlushedLineWithUnprintableBytesEscaped)
{
    ListeningMsg listener;
    TNMMsg client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = listener.port();
    const struct {
        QString from, text, line;
    } cases[] = {
        {"Tarvel_", "COM::5", "Tarvel_ :: COM::5"},
        {QString::fromUtf8("Opérateur"), QString::fromUtf8("à gauche, 5 €"),
         QString::fromUtf8("Opérateur :: à gauche, 5 €")},
        {"a\tb", "deux\nlignes\x01\\", "a\\x09b :: deux\\x0Alignes\\x01\\\\"},
        {"", "", " :: "},
    };
    for (const auto &c : cases) {
        client.FromName = c.from;
        // The reply is OK padded with spaces to 16 bytes; the printed line is the sender name,
        // then " :: ", then the text, both escaped as escapedText does.
        EXPECT_EQ(client.SendMsg(c.text), QByteArray("OK              "));
        // Read before the process ends: a line left in a buffer would not be here yet.
        EXPECT_EQ(listener.nextLine(), c.line);
    }
    EXPECT_EQ(listener.stop(SIGTERM).exitCode, 0);
}

TEST(Listen, QuitSignalsEndItWithStatusZeroWhileAConnectionIsStillServed)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ListeningMsg listener;
        // Sockets the listener has open before the test connects; one more than this means the
        // connection was accepted.
        const int idle = listener.openSockets();
        // Half a message: its worker is blocked reading when the signal comes.
        QTcpSocket halfway;
        halfway.connectToHost(QHostAddress::LocalHost, listener.port());
        ASSERT_TRUE(halfway.waitForConnected());
        halfway.write("0003AB");
        ASSERT_TRUE(halfway.waitForBytesWritten());
        ASSERT_TRUE(QTest::qWaitFor([&] { return listener.openSockets() > idle; }, 5000)) << "never accepted";

        const MsgRun run = listener.stop(signal);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, QString());
        // The process has ended, so the read returns nothing: no reply came before it ended.
        EXPECT_EQ(halfway.read(16), QByteArray()) << "no reply to half a message";
    }
}

TEST(Listen, ItEndsWithStatusThreeAtTheFirstMessageItCannotPrint)
{
    ListeningMsg listener(QStringLiteral("/dev/full"));
    TNMMsg client;
    client.Host = QStringLiteral("127.0.0.1");
    client.Port = listener.port();
    EXPECT_EQ(client.SendMsg(QStringLiteral("COM::9")), QByteArray("OK              "));
    const MsgRun run = listener.finish();
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(run.err.endsWith("basestation-msg: standard output: No space left on device\n"))
        << run.err.toStdString();
}

TEST(Listen, APortAlreadyTakenEndsWithStatusOne)
{
    QTcpServer holder;
    // The holder keeps an ephemeral port taken on every IPv4 address, so listen on the same port
    // cannot bind it.
    ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4));
    const MsgRun run = runMsg({"listen", "--port", QString::number(holder.serverPort())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.endsWith(QStringLiteral("basestation-msg: cannot listen on port %1\n").arg(holder.serverPort())))
        << run.err.toStdString();
}

} // namespace
