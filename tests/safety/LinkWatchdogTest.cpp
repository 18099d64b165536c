// The link watchdog between two stations on loopback: a client that repeats
// its moving order, a server that stops its base when the orders stop coming.
#include "net/TNMMsg.h"
#include "tests/Unit1/TwoStations.h"
#include "tests/support/MessageBoxCatcher.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const QString linkLost = QString::fromUtf8("Liaison perdue : arrêt de la base");

class LinkWatchdog : public TwoStations {
protected:
    void tick()
    {
        client->DXTimerTimer(1);
        client->DXTimer->SetEnabled(false);
    }

    // The operator goes on holding what he holds: a tick every frame.
    void keepTicking(int ms)
    {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < ms) {
            tick();
            QTest::qWait(16);
        }
    }

    // The memo of a client that relayed Left: the one echo of the move.
    const QStringList moveEcho{QStringLiteral("Tarvel_ :: COM::7")};

    // The client relays Left, and the server's base has it.
    void holdLeft()
    {
        serve(*server);
        beClient(*client, true);
        port.take();
        QTest::keyPress(client.get(), Qt::Key_Left);
        tick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return port.bytes == Bytes{7}; }, 2000));
        port.take();
    }

    static long count(const Bytes &bytes, std::uint8_t code) { return std::count(bytes.begin(), bytes.end(), code); }
};

TEST_F(LinkWatchdog, ASafeStopClientRepeatsTheMoveHeldSilentlyUntilItChanges)
{
    client->setSafeStop(true);
    holdLeft();
    const QStringList memo = memoLines(*client, moveEcho);
    EXPECT_EQ(memo, moveEcho);
    keepTicking(1100);
    const Bytes repeated = port.take();
    EXPECT_EQ(count(repeated, 7), long(repeated.size()));
    EXPECT_GE(repeated.size(), 3u) << "one every 200 ms";
    EXPECT_LE(repeated.size(), 6u);
    // Each repeat is echoed, as every send; one may be on its way still.
    const auto echoed = memoLines(*client).size() - memo.size();
    EXPECT_GE(echoed, repeated.size());
    EXPECT_LE(echoed, repeated.size() + 1);
    EXPECT_EQ(client->LastRelayed, 7);

    QTest::keyRelease(client.get(), Qt::Key_Left);
    tick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !port.bytes.empty() && port.bytes.back() == 9; }, 2000));
    keepTicking(500);
    Bytes afterRelease = port.take();
    // A repeat may have been on its way when Left was released.
    afterRelease.erase(afterRelease.begin(),
                       std::find_if(afterRelease.begin(), afterRelease.end(), [](auto c) { return c != 7; }));
    EXPECT_EQ(afterRelease, Bytes{9}) << "a stop is not repeated";
}

// Held, but no tick sees it any more (the window lost the focus, a box is
// open): nobody is known to hold it, so it is not said again.
TEST_F(LinkWatchdog, AMoveThatNoTickSeesHeldIsNotRepeated)
{
    client->setSafeStop(true);
    holdLeft();
    QTest::qWait(700);
    EXPECT_EQ(port.take(), Bytes{});
}

TEST_F(LinkWatchdog, APlainClientRepeatsNothing)
{
    holdLeft();
    QTest::qWait(700);
    EXPECT_EQ(port.take(), Bytes{});
}

TEST_F(LinkWatchdog, AServerStopsItsBaseWhenTheOrdersStopComing)
{
    server->setLinkTimeout(300);
    QElapsedTimer clock;
    holdLeft();
    clock.start();
    QTest::qWait(150);
    EXPECT_EQ(port.bytes, Bytes{}) << "not before the timeout";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.bytes.empty(); }, 2000));
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_EQ(port.take(), Bytes{9});
    EXPECT_EQ(memoLinesOnce(*server, [&](const QStringList &lines) { return lines.contains(linkLost); }).back(),
              linkLost);
    QTest::qWait(500);
    EXPECT_EQ(port.take(), Bytes{}) << "one stop";
}

TEST_F(LinkWatchdog, RepeatsKeepAServerWithATimeoutDriving)
{
    server->setLinkTimeout(500);
    client->setSafeStop(true);
    holdLeft();
    keepTicking(1500);
    EXPECT_EQ(count(port.take(), 9), 0);
    EXPECT_FALSE(memoLines(*server).contains(linkLost));
}

TEST_F(LinkWatchdog, AServerTakesAChatLineForALiveLinkAndTimesOutOnlyAMovingOrder)
{
    server->setLinkTimeout(300);
    holdLeft();
    QTest::qWait(150);
    chat(*client, QStringLiteral("toujours là"));
    QTest::qWait(250);
    EXPECT_EQ(port.take(), Bytes{}) << "the chat line restarted the timeout";
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.bytes == Bytes{9}; }, 2000));
    port.take();
    // A stop received, then silence: nothing to stop.
    server->NMMSGServMSG(nullptr, QStringLiteral("x"), QStringLiteral("COM::9"));
    QTest::qWait(500);
    EXPECT_EQ(port.take(), Bytes{9});
}

TEST_F(LinkWatchdog, AClientThatStopsRelayingAMovingOrderRelaysOneStop)
{
    client->setSafeStop(true);
    holdLeft();
    click(client->Button3); // Deconnexion: the client can no longer steer the server's base
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.bytes.empty() && port.bytes.back() == 9; }, 1000));
    QTest::qWait(500);
    EXPECT_EQ(port.take(), Bytes{9}) << "one stop on the server";
    EXPECT_EQ(clientPort.take().back(), 4) << "the client's own disconnect";
}

// The client's title tells its link: the round trip of the last repeat,
// then "LIAISON PERDUE" within a repeat period of the server's end; the
// memo says the failure once, not at every try.
TEST_F(LinkWatchdog, AFailedRepeatShowsNoBoxAndOneFailureLineAndTheTitleTellsTheLinkLost)
{
    client->setSafeStop(true);
    holdLeft();
    const QString server = QStringLiteral("serveur 127.0.0.1:%1 : ").arg(client->NMMsg->Port);
    keepTicking(300);
    EXPECT_TRUE(client->windowTitle().contains(QRegularExpression(server + QString::fromUtf8("à gauche, [0-9,]+ ms"))))
        << client->windowTitle().toStdString();
    MessageBoxCatcher catcher;
    this->server.reset();
    QElapsedTimer lost;
    lost.start();
    while (!client->windowTitle().contains(QStringLiteral("LIAISON PERDUE")) && lost.elapsed() < 2000)
        keepTicking(20);
    EXPECT_LT(lost.elapsed(), 200 + 250) << "a repeat period, and the title's own quarter of a second";
    keepTicking(700);
    EXPECT_TRUE(catcher.boxes.isEmpty());
    const QStringList after = memoLines(*client);
    EXPECT_EQ(after.filter(QStringLiteral("NMMsg: Connection Failed...")).size(), 1) << after.join('\n').toStdString();
    EXPECT_EQ(after.filter(QString::fromUtf8("impossible : La connection a échoué")).size(), 1);
    EXPECT_EQ(client->LastRelayed, 7);
}

} // namespace
