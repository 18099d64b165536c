#include "net/ESockError.h"
#include "net/SocketIo.h"
#include "net/TNMMsg.h"
#include "tests/net/PlainSockets.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>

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

// One bound for the whole send, whichever step hangs: a peer whose queue is
// full never completes the handshake, another never replies.
TEST_F(Client, ASendGivesUpWithinItsTimeLimitWhicheverStepHangs)
{
    using namespace std::chrono;
    const plain::FullQueue neverAccepts;
    OneShotServer neverReplies(OneShotServer::Answer::NeverReply);
    struct Peer {
        const char *hangs;
        quint16 port;
        std::string error;
        QStringList events;
    };
    const Peer peers[] = {
        {"in the handshake", neverAccepts.port(), "La connection a échoué", {"failed"}},
        {"waiting for the reply", neverReplies.port(), socketError(ETIMEDOUT).what(), {"sent"}},
    };
    client.TimeOut = 200;
    for (const Peer &peer : peers) {
        events.clear();
        client.Port = peer.port;
        const auto start = steady_clock::now();
        EXPECT_EQ(sendError("COM::7"), peer.error) << peer.hangs;
        const auto took = duration_cast<milliseconds>(steady_clock::now() - start);
        // Slack for a loaded machine, yet well under a bound ten times longer.
        EXPECT_GT(took, 150ms) << peer.hangs << ": gave up after " << took.count() << " ms, bound 200 ms";
        EXPECT_LT(took, 1500ms) << peer.hangs << ": gave up after " << took.count() << " ms, bound 200 ms";
        EXPECT_EQ(events, peer.events) << peer.hangs;
    }
}

// A send given up for a stop: its connection is reset before the stop's
// connects, so nothing of the move can reach the server after the stop. The
// server takes the move's connection and never reads it.
TEST_F(Client, AnAbandonedSendIsResetBeforeTheNextGoesOut)
{
    quint16 port = 0;
    const FdHandle listener = plain::listenOnLoopback(port);
    client.Port = port;
    int moveStateAtStop = -1;
    QByteArray stopReceived;
    std::thread server([&] {
        const FdHandle move(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        FdHandle stop(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!move.isOpen() || !stop.isOpen())
            return;
        stopReceived = socketio::readExactly(stop.get(), 14).value_or("");
        // A reset shows as an error on the move's socket; wait for it a while.
        pollfd reset{move.get(), 0, 0};
        ::poll(&reset, 1, 2000);
        socklen_t size = sizeof moveStateAtStop;
        ::getsockopt(move.get(), SOL_SOCKET, SO_ERROR, &moveStateAtStop, &size);
        plain::writeBytes(stop.get(), serverReply);
    });
    std::string stopError = "not run";
    client.OnMessageSent = [&] {
        events << "sent";
        if (events.size() == 1) // the move's: a stop asked for from its wait for the reply
            QTimer::singleShot(0, [&] {
                client.abandonPending();
                stopError = sendError("COM::9");
            });
    };
    bool abandoned = false;
    try {
        client.SendMsg("COM::7");
    } catch (const SendAbandoned &) {
        abandoned = true;
    }
    ::shutdown(listener.get(), SHUT_RDWR); // ends an accept no send came for
    server.join();
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(stopError, "");
    EXPECT_EQ(reply, serverReply);
    EXPECT_EQ(stopReceived, "00000006COM::9");
    EXPECT_EQ(moveStateAtStop, ECONNRESET) << std::strerror(moveStateAtStop) << " on the move's connection";
    EXPECT_EQ(events, (QStringList{"sent", "sent"}));
}

// A send given up at its bound resets its connection rather than closing
// it: a close would still deliver what it had not sent, perhaps long after,
// when the network comes back. The server reads the message, never replies.
TEST_F(Client, ASendGivenUpAtItsBoundResetsItsConnection)
{
    quint16 port = 0;
    const FdHandle listener = plain::listenOnLoopback(port);
    client.Port = port;
    client.TimeOut = 200;
    int end = -1;
    std::thread server([&] {
        const FdHandle fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd.isOpen() || !socketio::readExactly(fd.get(), 14))
            return;
        char byte;
        end = ::recv(fd.get(), &byte, 1, 0) == 0 ? 0 : errno;
    });
    EXPECT_EQ(sendError("COM::7"), socketError(ETIMEDOUT).what());
    ::shutdown(listener.get(), SHUT_RDWR);
    server.join();
    EXPECT_EQ(end, ECONNRESET) << (end == 0 ? "an orderly close" : std::strerror(end));
}

// The echo says the message went out: it comes once both fields are
// written, so a send that fails in its writes shows none. The server,
// called from the echo, must already have the whole message.
TEST_F(Client, TheEchoComesOnceTheWholeMessageIsWritten)
{
    quint16 port = 0;
    const FdHandle listener = plain::listenOnLoopback(port);
    client.Port = port;
    client.FromName = "ABC";
    const QByteArray whole = "0003ABC0006COM::7";
    QByteArray atTheEcho;
    client.OnMessageSent = [&] {
        const FdHandle fd(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (atTheEcho.size() < whole.size() && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{fd.get(), POLLIN, 0};
            char chunk[64];
            if (::poll(&readable, 1, 100) == 1 && (readable.revents & POLLIN)) {
                const ssize_t got = ::recv(fd.get(), chunk, sizeof chunk, MSG_DONTWAIT);
                if (got <= 0)
                    break;
                atTheEcho.append(chunk, got);
            }
        }
        plain::writeBytes(fd.get(), serverReply);
    };
    EXPECT_EQ(sendError("COM::7"), "");
    EXPECT_EQ(atTheEcho, whole) << "what the server had when the echo came";
}

} // namespace
