/*
 * Runs basestation-msg send against a TNMMSGServ started by the fixture, then checks the exit
 * status, the standard output and error texts, and what the server's OnMSG callback recorded. Each
 * test builds its arguments from to(), which names the fixture server's port, and calls runMsg,
 * which keeps this thread's event loop turning so the server can accept and deliver while the
 * process runs. arrived waits for a count of messages, since replies can come before delivery. The
 * last test uses a bare QTcpServer that reads and never replies, to check the timeout.
 */
#include "tests/msg/MsgProcess.h"

#include "net/TNMMSGServ.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using Message = std::pair<QString, QString>;

// Each message the server acknowledges makes the program print one such line, so runs expect it
// repeated once per message, e.g. four texts give four lines.
const QString replyLine = QStringLiteral("OK              \n");

// A station's message server on a port of its own, keeping what arrives.
class SendTest : public testing::Test {
protected:
    SendTest()
    {
        // Records sender and text in arrival order, so tests compare order as well as content.
        server.OnMSG = [this](QObject *, const QString &from, const QString &text) {
            received.emplace_back(from, text);
        };
    }

    QStringList to() const
    {
        // The port is read back here because the server was built with port 0 and the system chose
        // a free one.
        return {QStringLiteral("send"), QStringLiteral("--port"), QString::number(server.listeningPort())};
    }

    // The server replies before it hands a message over, so the sender may
    // end before the last one is handed over: what arrived once `count` have.
    const std::vector<Message> &arrived(size_t count)
    {
        // qWaitFor turns the event loop so the server can hand over messages it has already
        // replied to; on timeout the expectation fails but what did arrive is still returned for
        // the comparison.
        EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= count; }, 5000));
        return received;
    }

    TNMMSGServ server{0};
    std::vector<Message> received;
};

// The empty text is still sent, and after "--" the "-x" is taken as a text, not an option: four
// texts, four replies.
TEST_F(SendTest, EachTextArrivesInOrderAsAChatLineWouldAndEachReplyIsPrinted)
{
    const QString accented = QString::fromUtf8("déjà lu, 5 €");
    const MsgRun run =
        runMsg(to() + QStringList{"--name", QString::fromUtf8("Opérateur"), "COM::5", accented, "", "--", "-x"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(run.out, replyLine.repeated(4));
    // The server reads Windows-1252: UTF-8 on the wire would arrive as "dÃ©jÃ ".
    const QString name = QString::fromUtf8("Opérateur");
    EXPECT_EQ(arrived(4), (std::vector<Message>{{name, "COM::5"}, {name, accented}, {name, ""}, {name, "-x"}}));
}

TEST_F(SendTest, TheNameIsAStationsNicknameUnlessGivenAndTheLongestTextGoesThrough)
{
    // 9999 is the largest size accepted; the next test shows 10000 is refused.
    const QString longest(9999, QLatin1Char('a'));
    const MsgRun run = runMsg(to() << longest);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(arrived(1), (std::vector<Message>{{"Tarvel_", longest}}));
}

TEST_F(SendTest, AFailureEndsTheRunWithStatusOneAndItsTextAndLaterTextsStayUnsent)
{
    const QString tooLong(10000, QLatin1Char('a'));
    const struct {
        QStringList arguments;
        QString error;
        std::vector<Message> arrived;
    } cases[] = {
        {to() << "avant" << tooLong << "après",
         "Message trop long : 10000 octets (9999 au plus)",
         {{"Tarvel_", "avant"}}},
        {to() << "--name" << tooLong << "x", "Nom trop long : 10000 octets (9999 au plus)", {}},
        {{"send", "--port", QString::number(closedPort()), "x"}, QString::fromUtf8("La connection a échoué"), {}},
        {to() << "--host"
              << "0.0.0.0"
              << "x",
         "Adresse distante nulle",
         {}},
    };
    // Each case clears received so arrived compares only this run. In the first case "avant" goes
    // out and prints one reply, then the too-long text ends the run and "après" is never sent.
    for (const auto &c : cases) {
        received.clear();
        const MsgRun run = runMsg(c.arguments);
        SCOPED_TRACE(c.error.toStdString());
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, QStringLiteral("basestation-msg: ") + c.error + QLatin1Char('\n'));
        EXPECT_EQ(run.out, replyLine.repeated(int(c.arrived.size())));
        EXPECT_EQ(arrived(c.arrived.size()), c.arrived);
    }
}

// The stop comes last: an output that nobody reads must not keep it from
// the base. A pipe whose reader has gone, and a full disk.
TEST_F(SendTest, EveryMessageGoesOutWhenTheRepliesCannotBeShownAndTheStatusSaysSo)
{
    const std::vector<Message> orders{{"Tarvel_", "COM::5"}, {"Tarvel_", "COM::6"}, {"Tarvel_", "COM::9"}};
    const QString orderArguments = QStringLiteral(" COM::5 COM::6 COM::9");

    // head -1 exits after one line, so the program's later writes meet a closed pipe; exit
    // ${PIPESTATUS[0]} makes the shell's status the program's, not head's.
    const MsgRun piped = runMsgInShell(QStringLiteral("\"$0\" send --port %1").arg(server.listeningPort())
                                       + orderArguments + QStringLiteral(" | head -1; exit ${PIPESTATUS[0]}"));
    EXPECT_EQ(piped.status, QProcess::NormalExit);
    // Timing decides which: 3 when a write failed, 0 when every reply was written before head went
    // away.
    EXPECT_TRUE(piped.exitCode == 3 || piped.exitCode == 0) << "status " << piped.exitCode << " (141: SIGPIPE)";
    EXPECT_EQ(piped.out, replyLine);
    EXPECT_EQ(arrived(orders.size()), orders);

    received.clear();
    // Writes to /dev/full fail for lack of space, yet all three messages must still reach the
    // server.
    const MsgRun full = runMsg(to() << "COM::5"
                                    << "COM::6"
                                    << "COM::9",
                               QStringLiteral("/dev/full"));
    EXPECT_EQ(full.exitCode, 3);
    // Said once, not once per reply.
    EXPECT_EQ(full.err, QStringLiteral("basestation-msg: standard output: No space left on device\n"));
    EXPECT_EQ(arrived(orders.size()), orders);
}

TEST_F(SendTest, WithATimeoutAServerThatRepliesIsWaitedFor)
{
    const MsgRun run = runMsg(to() << "--timeout"
                                   << "5"
                                   << "COM::9");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, replyLine);
    EXPECT_EQ(arrived(1), (std::vector<Message>{{"Tarvel_", "COM::9"}}));
}

// A peer that takes the connection and the message, and never replies.
TEST(SendTimeout, APeerThatNeverRepliesIsGivenUpAfterTheTimeout)
{
    // Accepts connections and keeps each socket in held, so the connection stays open and its
    // bytes can be read after the run.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.emplace_back(silent.nextPendingConnection()); });

    QElapsedTimer clock;
    clock.start();
    const MsgRun run = runMsg({"send", "--port", QString::number(silent.serverPort()), "--timeout", "0.5", "COM::9"});
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("basestation-msg: 10060:Connection timed out\n"));
    EXPECT_EQ(run.out, QString());
    EXPECT_GE(elapsed, 500) << "gave up before its time";
    ASSERT_EQ(held.size(), 1u);
    // Each field is a four-digit byte count followed by the bytes: "0007" then the name, "0006"
    // then the text.
    EXPECT_EQ(held.front()->readAll(), QByteArray("0007Tarvel_0006COM::9")) << "the message itself went out";
}

} // namespace
