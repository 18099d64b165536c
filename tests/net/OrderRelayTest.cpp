// The relay of orders on its own, against real message servers on loopback:
// who is owed a stop, and how long a stop is tried.
#include "net/OrderRelay.h"

#include "base/CommandCodes.h"
#include "net/TNMMSGServ.h"
#include "net/TNMMsg.h"
#include "posix/FdHandle.h"
#include "tests/net/PlainSockets.h"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <netinet/in.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A station's message server that records the orders it is given; it can
// go away and come back on the same port, as a server across a partition.
class Server {
public:
    Server() { start(0); }
    void stop() { server_.reset(); }
    void start(quint16 port)
    {
        server_ = std::make_unique<TNMMSGServ>(port, htonl(INADDR_LOOPBACK));
        server_->OnMSG = [this](QObject *, const QString &, const QString &text) {
            received.push_back({text, Clock::now()});
        };
        port_ = server_->listeningPort();
    }
    quint16 port() const { return port_; }
    bool got(const QString &text, int withinMs = 3000)
    {
        return QTest::qWaitFor(
            [&] {
                return std::any_of(received.begin(), received.end(), [&](const auto &r) { return r.text == text; });
            },
            withinMs);
    }

    struct Received {
        QString text;
        Clock::time_point at;
    };
    std::vector<Received> received;

private:
    std::unique_ptr<TNMMSGServ> server_;
    quint16 port_ = 0;
};

class RelayTest : public testing::Test {
protected:
    RelayTest()
    {
        client.TimeOut = 500;
        OrderRelay::Hooks hooks;
        hooks.panelServer = [this] { return OrderRelay::Server{QStringLiteral("127.0.0.1"), panelPort, "Tarvel_"}; };
        hooks.memoLine = [this](const QString &line) { memo.push_back(line); };
        hooks.owedChanged = [this](const std::vector<OrderRelay::Server> &servers) {
            QStringList names;
            for (const auto &server : servers)
                names << server.name();
            guardsStops.push_back(names);
        };
        relay.emplace(client, lastRelayed, std::move(hooks));
    }

    OrderRelay::Outcome order(std::uint8_t code)
    {
        return relay->relay(code, {OrderSource::Button, {}, {}, {}}, OrderRelay::Asker::Operator).outcome;
    }

    TNMMsg client;
    std::uint8_t lastRelayed = 0;
    quint16 panelPort = 0;
    std::vector<QString> memo;
    std::vector<QStringList> guardsStops; // what the stop guard was told to stop at the station's end
    std::optional<OrderRelay> relay;
};

// Partition, release, heal: the owed stop reaches the server soon after
// the heal, with no click, and the title no longer says it is owed.
TEST_F(RelayTest, AnOwedStopIsTriedUntilTheServerAcknowledgesIt)
{
    Server server;
    panelPort = server.port();
    relay->setRetryStops(true);
    EXPECT_EQ(order(CodeLeft), OrderRelay::Outcome::Sent);
    server.stop();
    EXPECT_EQ(order(CodeStop), OrderRelay::Outcome::Failed);
    EXPECT_EQ(relay->stopsOwed(), QStringList{QStringLiteral("127.0.0.1:%1").arg(panelPort)});
    QTest::qWait(3000); // several tries fail meanwhile
    EXPECT_FALSE(relay->stopsOwed().isEmpty()) << "never given up";
    server.start(panelPort);
    const Clock::time_point healed = Clock::now();
    ASSERT_TRUE(server.got(QStringLiteral("COM::9")));
    EXPECT_LT(server.received.back().at - healed, 1500ms) << "a try at least every second";
    EXPECT_TRUE(QTest::qWaitFor([&] { return relay->stopsOwed().isEmpty() && !relay->moveMayStand(); }, 1000));
    EXPECT_EQ(lastRelayed, CodeStop);
}

// Without the safe stop, only the emergency stop's are tried again.
TEST_F(RelayTest, WithoutRetriesAFailedStopWaitsForTheNextStopButAnEmergencyStopIsTried)
{
    Server server;
    panelPort = server.port();
    EXPECT_EQ(order(CodeLeft), OrderRelay::Outcome::Sent);
    server.stop();
    EXPECT_EQ(order(CodeStop), OrderRelay::Outcome::Failed);
    server.start(panelPort);
    EXPECT_FALSE(server.got(QStringLiteral("COM::9"), 1500));
    EXPECT_EQ(relay->stopsOwed().size(), 1);

    server.stop();
    EXPECT_EQ(relay->emergencyStop({OrderSource::EmergencyStop, {}, {}, {}}).outcome, OrderRelay::Outcome::Failed);
    server.start(panelPort);
    EXPECT_TRUE(server.got(QStringLiteral("COM::9"), 2500));
}

// Each server a move went to is owed a stop, whatever the panel names now;
// one that takes the connection and never answers holds back none of the
// others.
TEST_F(RelayTest, AStopGoesToEveryServerAMoveWentToSideBySide)
{
    quint16 silentPort = 0;
    const FdHandle silent = plain::listenOnLoopback(silentPort); // never accepts, never answers
    panelPort = silentPort;
    EXPECT_EQ(order(CodeLeft), OrderRelay::Outcome::Failed) << "its reply never came";
    Server second;
    panelPort = second.port();
    EXPECT_EQ(order(CodeRight), OrderRelay::Outcome::Sent);
    Server third;
    panelPort = third.port();
    const Clock::time_point asked = Clock::now();
    order(CodeStop);
    EXPECT_TRUE(second.got(QStringLiteral("COM::9")));
    EXPECT_TRUE(third.got(QStringLiteral("COM::9")));
    EXPECT_LT(second.received.back().at - asked, 300ms) << "not after the silent server's bound";
    EXPECT_LT(third.received.back().at - asked, 300ms);
    EXPECT_TRUE(QTest::qWaitFor([&] { return relay->stopsOwed().size() == 1; }, 2000));
    EXPECT_EQ(relay->stopsOwed(), QStringList{QStringLiteral("127.0.0.1:%1").arg(silentPort)});
    EXPECT_TRUE(relay->moveMayStand());
}

// The guard learns of a server as the move to it goes out, not once it is
// acknowledged: the station may end before the reply.
TEST_F(RelayTest, TheGuardIsToldOfEachServerAsTheMoveToItGoesOut)
{
    quint16 silentPort = 0;
    const FdHandle silent = plain::listenOnLoopback(silentPort);
    panelPort = silentPort;
    const QString silentName = QStringLiteral("127.0.0.1:%1").arg(silentPort);
    EXPECT_EQ(order(CodeUp), OrderRelay::Outcome::Failed);
    ASSERT_EQ(guardsStops.size(), 1u);
    EXPECT_EQ(guardsStops.back(), QStringList{silentName});
    Server next; // "Host:" now names another server
    panelPort = next.port();
    EXPECT_EQ(order(CodeLeft), OrderRelay::Outcome::Sent);
    EXPECT_EQ(guardsStops.back(), (QStringList{silentName, QStringLiteral("127.0.0.1:%1").arg(next.port())}));
    order(CodeStop);
    EXPECT_TRUE(next.got(QStringLiteral("COM::9")));
    EXPECT_EQ(guardsStops.back(), QStringList{silentName}) << "the acknowledged stop settles its server alone";
}

// A stop still on its way when the operator drives again is stale: given
// up, it cannot stop the base after the fresh move, nor be tried again.
TEST_F(RelayTest, AStopOnItsWayIsGivenUpOnceANewerMoveIsAcknowledged)
{
    plain::SilentServer server(QStringLiteral("COM::7")); // answers Left, takes the stops and answers none
    panelPort = server.port();
    relay->setRetryStops(true);
    EXPECT_EQ(order(CodeRight), OrderRelay::Outcome::Failed) << "its reply never came: it may stand all the same";
    EXPECT_EQ(order(CodeStop), OrderRelay::Outcome::Failed) << "no answer within the bound";
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received().size() == 3; }, 2000)) << "the stop tried again";
    EXPECT_EQ(order(CodeLeft), OrderRelay::Outcome::Sent);
    QTest::qWait(1500);
    QStringList texts;
    for (const auto &message : server.received())
        texts << message.text;
    EXPECT_EQ(texts, (QStringList{"COM::8", "COM::9", "COM::9", "COM::7"}));
    EXPECT_TRUE(relay->stopsOwed().isEmpty());
    EXPECT_TRUE(relay->moveMayStand());
}

TEST_F(RelayTest, NoMoveGoesOutWhileMotionIsBlockedButStopsDo)
{
    Server server;
    panelPort = server.port();
    relay->setMotionBlocked(true);
    EXPECT_EQ(order(CodeLeft), OrderRelay::Outcome::Refused);
    EXPECT_EQ(relay->repeat(CodeLeft).outcome, OrderRelay::Outcome::Refused);
    EXPECT_EQ(order(CodeStop), OrderRelay::Outcome::Sent);
    QTest::qWait(100);
    ASSERT_EQ(server.received.size(), 1u);
    EXPECT_EQ(server.received[0].text, QStringLiteral("COM::9"));
}

} // namespace
