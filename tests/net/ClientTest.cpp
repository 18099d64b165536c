#include "net/ESockError.h"
#include "net/TNMMsg.h"
#include "tests/net/PlainSockets.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using plain::OneShotServer;
// What the one-shot server answers a whole message with.
const QByteArray serverReply = "OK              ";

// A client whose events are written down in the order they came.
class Client : public testing::Test {
protected:
    Client()
    {
        client.Host = "127.0.0.1";
        client.OnConnectionFailed = [this] { events << "failed"; };
        client.OnMessageSent = [this] { events << "sent"; };
    }

    // The message of the error SendMsg raised, empty when it returned.
    std::string sendError(const QString &text)
    {
        try {
            reply = client.SendMsg(text);
        } catch (const ESockError &error) {
            return error.what();
        }
        return {};
    }

    TNMMsg client;
    QStringList events;
    QByteArray reply;
};

struct WireCase {
    QString name;
    QString text;
    QByteArray onTheWire;
};

TEST_F(Client, WritesTheFieldsByteForByteAndReturnsTheReply)
{
    const QByteArray longest(9999, 'n');
    const WireCase cases[] = {
        {"ABC", "COM::5", "0003ABC0006COM::5"},
        {"", "", "00000000"},
        {QString::fromLatin1(longest), "x", "9999" + longest + "0001x"},
        {QStringLiteral("Zoé"), QStringLiteral("à €\u4E2D"),
         "0003Zo\xE9"
         "0004\xE0 \x80?"},
    };
    for (const auto &c : cases) {
        OneShotServer server;
        client.Port = server.port();
        client.FromName = c.name;
        events.clear();
        EXPECT_EQ(sendError(c.text), "");
        EXPECT_EQ(reply, serverReply);
        EXPECT_EQ(server.received(), c.onTheWire);
        EXPECT_EQ(events, QStringList{"sent"});
    }
}

TEST_F(Client, LooksUpHostNames)
{
    OneShotServer server;
    client.Port = server.port();
    client.Host = "localhost";
    client.FromName = "ABC";
    EXPECT_EQ(sendError("COM::5"), "");
    EXPECT_EQ(server.received(), "0003ABC0006COM::5");
}

struct AnswerCase {
    OneShotServer::Answer answer;
    std::string error;
    QByteArray reply;
};

TEST_F(Client, AMissingReplyIsNoFailureButAResetIs)
{
    const AnswerCase cases[] = {
        {OneShotServer::Answer::CloseWithoutReply, "", ""},
        {OneShotServer::Answer::ResetWithoutReply, "10054:Connection reset by peer", "untouched"},
    };
    for (const auto &c : cases) {
        OneShotServer server(c.answer);
        client.Port = server.port();
        events.clear();
        reply = "untouched";
        EXPECT_EQ(sendError("hello"), c.error);
        EXPECT_EQ(reply, c.reply);
        EXPECT_EQ(events, QStringList{"sent"}); // both writes were done before the server answered
    }
}

struct InvalidHostCase {
    const char *host;
    bool handlerAssigned;
    bool handled;
    const char *hostSetByHandler;
    int eventsExpected;
    std::string error;
};

TEST_F(Client, AHostWithoutAddressRaisesInvalidHostThenFails)
{
    OneShotServer server;
    const InvalidHostCase cases[] = {
        {"", false, false, "", 0, "Adresse distante nulle"},
        {"0.0.0.0", false, false, "", 0, "Adresse distante nulle"},
        {"", true, false, "127.0.0.1", 1, "Adresse distante nulle"},
        {"0.0.0.0", true, true, "0.0.0.0", 1, "Adresse distante nulle"},
        {"0.0.0.0", true, true, "127.0.0.1", 1, ""}, // resolved once more after the handler
    };
    client.Port = server.port();
    for (const auto &c : cases) {
        int raised = 0;
        client.Host = c.host;
        client.OnInvalidHost = nullptr;
        if (c.handlerAssigned) {
            client.OnInvalidHost = [&](bool &handled) {
                EXPECT_FALSE(handled);
                ++raised;
                client.Host = c.hostSetByHandler;
                handled = c.handled;
            };
        }
        EXPECT_EQ(sendError("x"), c.error) << c.host;
        EXPECT_EQ(raised, c.eventsExpected) << c.host;
    }
    EXPECT_EQ(server.received(), "00000001x");
}

TEST_F(Client, ARefusedConnectionRaisesConnectionFailedThenFails)
{
    quint16 closedPort = 0;
    plain::listenOnLoopback(closedPort); // bound and closed again: nothing listens there
    client.Port = closedPort;
    EXPECT_EQ(sendError("x"), "La connection a échoué");
    EXPECT_EQ(events, QStringList{"failed"});
}

TEST_F(Client, AnAttemptRejectedAtOnceGivesTheSocketErrorAndNoEvent)
{
    client.Host = "255.255.255.255";
    EXPECT_EQ(sendError("x"), "10051:Network is unreachable");
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Client, TenThousandBytesAreRefusedBeforeConnecting)
{
    OneShotServer server;
    client.Port = server.port();
    client.FromName = QString(10000, 'n');
    EXPECT_EQ(sendError("x"), "Nom trop long : 10000 octets (9999 au plus)");
    client.FromName = QString(9999, u'é'); // one byte each on the wire
    EXPECT_EQ(sendError(QString(10000, 't')), "Message trop long : 10000 octets (9999 au plus)");
    EXPECT_FALSE(server.wasConnected());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(Client, ASecondSendWhileConnectedIsRefusedAndTheFirstGoesOn)
{
    OneShotServer server(OneShotServer::Answer::ReplyWhenReleased);
    client.Port = server.port();
    const int outerLevel = QThread::currentThread()->loopLevel();
    int nestedLevel = -1;
    std::string secondError;
    client.OnMessageSent = [&] {
        events << "sent";
        // Runs from the wait for the reply, like a click on the window would.
        QTimer::singleShot(0, [&] {
            nestedLevel = QThread::currentThread()->loopLevel();
            secondError = sendError("second");
            server.release();
        });
    };
    EXPECT_EQ(sendError("first"), "");
    EXPECT_EQ(secondError, "Déjà connecté");
    EXPECT_GT(nestedLevel, outerLevel);
    EXPECT_EQ(reply, serverReply);
    EXPECT_EQ(server.received(), "00000005first");
    EXPECT_EQ(events, QStringList{"sent"});
}

TEST_F(Client, ASecondSendWhileSettingUpGetsOperationAlreadyInProgress)
{
    OneShotServer server;
    client.Port = server.port();
    client.Host = "0.0.0.0";
    std::string secondError;
    client.OnInvalidHost = [&](bool &handled) {
        secondError = sendError("second");
        client.Host = "127.0.0.1";
        handled = true;
    };
    EXPECT_EQ(sendError("first"), "");
    EXPECT_EQ(secondError, "10037:Operation already in progress");
    EXPECT_EQ(server.received(), "00000005first");
}

TEST_F(Client, QuittingDuringTheWaitAbandonsTheSendQuietly)
{
    OneShotServer server(OneShotServer::Answer::NeverReply);
    client.Port = server.port();
    std::string error = "not run";
    QTimer::singleShot(0, [&] { error = sendError("x"); });
    client.OnMessageSent = [&] {
        events << "sent";
        QTimer::singleShot(20, [] { QCoreApplication::quit(); });
    };
    QTimer watchdog; // the quit must end the outer loop too; this only keeps a fault from hanging
    watchdog.callOnTimeout([] {
        ADD_FAILURE() << "the quit did not end the event loops";
        QCoreApplication::exit(1);
    });
    watchdog.start(10000);
    reply = "untouched";
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(error, "");
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(events, QStringList{"sent"});
    EXPECT_EQ(server.received(), "00000001x"); // ends only when the client's socket closed
}

} // namespace
