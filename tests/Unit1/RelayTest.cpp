#include "MessageBoxCatcher.h"
#include "TNMMsg.h"
#include "TwoStations.h"

#include <QTcpServer>

#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A port on which nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

class RelayFixture : public TwoStations {
protected:
    void tick()
    {
        client->DXTimerTimer(1);
        client->DXTimer->SetEnabled(false);
    }

    // What reached the server's base once `count` orders have: the server
    // hands messages over in the order they were sent.
    Bytes serverOrders(size_t count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return port.bytes.size() >= count; }));
        return port.take();
    }
};

TEST_F(RelayFixture, AHeldDirectionRelaysOnceWhileThePictureMovesEveryTick)
{
    serve(*server);
    beClient(*client, true);
    client->Edit1->setText(QStringLiteral("bonjour"));
    port.take();
    const int x = client->BaseX;

    QTest::keyPress(client.get(), Qt::Key_Left);
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_EQ(client->BaseX, x - 20);
    EXPECT_EQ(client->DirectionText, QString::fromUtf8("à gauche"));
    EXPECT_EQ(serverOrders(1), Bytes{7});
    QTest::keyRelease(client.get(), Qt::Key_Left);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(serverOrders(1), Bytes{9});
    QTest::keyPress(client.get(), Qt::Key_Left);
    tick();
    tick();
    EXPECT_EQ(serverOrders(1), Bytes{7});
    // One echo line per message sent, showing the chat line, not the command.
    EXPECT_EQ(memoLines(*client), QStringList(3, QStringLiteral("Tarvel_ :: bonjour")));
    EXPECT_EQ(memoLines(*server), QStringList{});
}

struct ArrowCase {
    bool keyboard;
    std::vector<QPushButton * TForm1::*> clicks;
    int ticks;
    Bytes orders;
};

void PrintTo(const ArrowCase &c, std::ostream *out)
{
    *out << (c.keyboard ? "keyboard, " : "") << c.clicks.size() << " clicks, " << c.ticks << " ticks";
}

class ArrowRelay : public RelayFixture, public testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowRelay, ArrowButtonsRelayOnlyChangesAndTheFirstOneAlways)
{
    const ArrowCase &c = GetParam();
    serve(*server);
    beClient(*client, c.keyboard);
    port.take();
    for (auto button : c.clicks)
        press(client.get()->*button);
    for (int i = 0; i < c.ticks; ++i)
        tick();
    EXPECT_EQ(serverOrders(c.orders.size()), c.orders);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ArrowRelay,
    testing::Values(ArrowCase{false, {&TForm1::Button6, &TForm1::Button6}, 0, {5}},
                    ArrowCase{false, {&TForm1::Button6, &TForm1::Button9, &TForm1::Button6}, 0, {5, 6, 5}},
                    ArrowCase{false, {&TForm1::Button10}, 0, {9}}, ArrowCase{true, {&TForm1::Button6}, 1, {5, 9}},
                    ArrowCase{true, {}, 1, {9}}));

TEST_F(RelayFixture, ARelayToAStoppedServerFailsKeepsLastRelayedAndRetries)
{
    client->NMMsg->Port = closedPort();
    beClient(*client, false);
    MessageBoxCatcher catcher;
    press(client->Button6);
    press(client->Button6);
    ASSERT_EQ(catcher.boxes.size(), 2);
    EXPECT_EQ(catcher.boxes[0].text, QString::fromUtf8("La connection a échoué."));
    EXPECT_EQ(client->LastRelayed, 0);
    EXPECT_EQ(memoLines(*client), QStringList(2, QStringLiteral("NMMsg: Connection Failed...")));
}

TEST_F(RelayFixture, AFailingRelayInTheTickShowsOneBoxThenWaitsForTheOperator)
{
    client->NMMsg->Port = closedPort();
    beClient(*client, true);
    MessageBoxCatcher catcher;
    client->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(client.get()));
    int ticks = 0;
    const auto tickOnce = client->DXTimer->OnTimer;
    client->DXTimer->OnTimer = [&](int lagCount) {
        ++ticks;
        tickOnce(lagCount);
    };
    client->DXTimer->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.boxes.empty(); }));
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(client->DXTimer->Enabled());
    EXPECT_EQ(client->DirectionText, "");
    // The operator can still reach "Souris"; the click resumes the ticks,
    // which steer nothing any more.
    press(client->Button11);
    EXPECT_TRUE(client->DXTimer->Enabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 10; }));
    EXPECT_EQ(catcher.boxes.size(), 1);
    EXPECT_EQ(client->LastRelayed, 0);
}

enum class ServerState { Serving, Disconnected, ComputerMode, ClientRole, NoRole };

struct ServingCase {
    const char *name;
    ServerState state;
    bool serves;
};

void PrintTo(const ServingCase &c, std::ostream *out) { *out << c.name; }

class ServingState : public RelayFixture, public testing::WithParamInterface<ServingCase> {
protected:
    void setUpServer(ServerState state)
    {
        if (state == ServerState::NoRole) {
            press(server->Button1);
            press(server->RadioButton5);
            return;
        }
        serve(*server);
        if (state == ServerState::Disconnected)
            press(server->Button3);
        else if (state == ServerState::ComputerMode)
            press(server->RadioButton4);
        else if (state == ServerState::ClientRole)
            press(server->RadioButton2);
    }
};

TEST_P(ServingState, TheServerWritesReceivedCommandsOnlyWhenServingAndNeverShowsThem)
{
    setUpServer(GetParam().state);
    port.take();
    chat(*client, QStringLiteral("COM::4"));
    chat(*client, QStringLiteral("123456COM::"));
    chat(*client, QStringLiteral("COM::x"));
    chat(*client, QStringLiteral("salut"));
    // The chat line, sent last, is handed over last.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !memoLines(*server).isEmpty(); }));
    EXPECT_EQ(port.take(), GetParam().serves ? (Bytes{4, 6}) : Bytes{});
    EXPECT_EQ(memoLines(*server), QStringList{"Tarvel_ :: salut"});
    EXPECT_EQ(memoLines(*client).size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Rows, ServingState,
                         testing::Values(ServingCase{"serving", ServerState::Serving, true},
                                         ServingCase{"disconnected", ServerState::Disconnected, false},
                                         ServingCase{"computer mode", ServerState::ComputerMode, false},
                                         ServingCase{"client role", ServerState::ClientRole, false},
                                         ServingCase{"no role", ServerState::NoRole, false}));

TEST_F(RelayFixture, ChatLinesShowAsPlainTextWithControlCharactersVisible)
{
    client->Edit2->setText(QStringLiteral("<i>Zoé</i>"));
    chat(*client, QString());
    chat(*client, QStringLiteral("<b>gras</b> &amp;"));
    client->NMMsg->Host = QStringLiteral("127.0.0.1");
    client->NMMsg->SendMsg(QStringLiteral("a\nb\r\x01"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoLines(*server).size() >= 3; }));
    EXPECT_EQ(memoLines(*server),
              (QStringList{QString::fromUtf8("<i>Zoé</i> :: "), QString::fromUtf8("<i>Zoé</i> :: <b>gras</b> &amp;"),
                           QString::fromUtf8("<i>Zoé</i> :: a\u240Ab\u240D\u2401")}));
    // The chat line is not cleared after sending.
    EXPECT_EQ(client->Edit1->text(), QStringLiteral("<b>gras</b> &amp;"));
}

TEST_F(RelayFixture, AStationSendingToItselfShowsTheLineTwice)
{
    server->NMMsg->Port = server->NMMSGServ->listeningPort();
    chat(*server, QStringLiteral("moi"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return memoLines(*server).size() >= 2; }));
    EXPECT_EQ(memoLines(*server), (QStringList{"Tarvel_ :: moi", "Tarvel_ :: moi"}));
}

TEST_F(RelayFixture, AnInvalidHostIsNotedInTheMemoBeforeTheErrorBox)
{
    MessageBoxCatcher catcher;
    client->Edit3->setText(QStringLiteral("0.0.0.0"));
    chat(*client, QStringLiteral("salut"));
    ASSERT_EQ(catcher.boxes.size(), 1);
    EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Adresse distante nulle."));
    EXPECT_EQ(memoLines(*client), QStringList{"NMMsg: InvalidHost..."});
}

} // namespace
