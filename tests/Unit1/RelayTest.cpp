#include "journal/Journal.h"
#include "net/SocketIo.h"
#include "net/TNMMsg.h"
#include "net/WireFormat.h"
#include "tests/Unit1/TwoStations.h"
#include "tests/net/PlainSockets.h"
#include "tests/support/MessageBoxCatcher.h"
#include "tests/support/RowName.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A port on which nothing listens.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

using plain::SilentServer;

class RelayFixture : public TwoStations {
protected:
    void tick()
    {
        client->DXTimerTimer(1);
        client->DXTimer->SetEnabled(false);
    }

    // What reached the server's base once every message sent so far was handled.
    Bytes serverOrders()
    {
        EXPECT_TRUE(everyMessageHandled());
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
    EXPECT_EQ(serverOrders(), Bytes{7});
    QTest::keyRelease(client.get(), Qt::Key_Left);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(serverOrders(), Bytes{9});
    QTest::keyPress(client.get(), Qt::Key_Left);
    tick();
    tick();
    EXPECT_EQ(serverOrders(), Bytes{7});
    // One echo line per message sent, showing what went out: the order, not
    // whatever is half-typed in the chat line.
    const QStringList echoes{"Tarvel_ :: COM::7", "Tarvel_ :: COM::9", "Tarvel_ :: COM::7"};
    EXPECT_EQ(memoLines(*client, echoes), echoes);
    EXPECT_EQ(memoLines(*server), QStringList{});
}

struct ArrowCase : NamedRow {
    bool keyboard;
    std::vector<QPushButton * TForm1::*> clicks;
    int ticks;
    Bytes orders;
};

const ArrowCase arrowCases[] = {
    {"the same arrow twice", false, {&TForm1::Button6, &TForm1::Button6}, 0, {5}},
    {"up, down, up", false, {&TForm1::Button6, &TForm1::Button9, &TForm1::Button6}, 0, {5, 6, 5}},
    {"stop first", false, {&TForm1::Button10}, 0, {9}},
    {"an arrow, then a tick with nothing held", true, {&TForm1::Button6}, 1, {5, 9}},
    {"a tick with nothing held", true, {}, 1, {9}},
};

// Two fresh stations for each row.
class ArrowRelay : public RelayFixture, public testing::WithParamInterface<ArrowCase> {};

TEST_P(ArrowRelay, ArrowButtonsRelayOnlyChangesAndTheFirstOneAlways)
{
    const ArrowCase &c = GetParam();
    serve(*server);
    beClient(*client, c.keyboard);
    port.take();
    for (auto button : c.clicks)
        click(client.get()->*button);
    for (int i = 0; i < c.ticks; ++i)
        tick();
    EXPECT_EQ(serverOrders(), c.orders);
}

INSTANTIATE_TEST_SUITE_P(Rows, ArrowRelay, testing::ValuesIn(arrowCases), rowName<ArrowCase>);

TEST_F(RelayFixture, ARelayToAStoppedServerFailsKeepsLastRelayedAndRetries)
{
    client->NMMsg->Port = closedPort();
    beClient(*client, false);
    MessageBoxCatcher catcher;
    click(client->Button6);
    click(client->Button6);
    ASSERT_EQ(catcher.boxes.size(), 2);
    EXPECT_EQ(catcher.boxes[0].text, QString::fromUtf8("La connection a échoué."));
    EXPECT_EQ(client->LastRelayed, 0);
    const QStringList failures(2, QStringLiteral("NMMsg: Connection Failed..."));
    EXPECT_EQ(memoLines(*client, failures), failures);
}

// A server that reads the order whole and closes without its reply, as a
// station that crashed or was killed in between would: the order may never
// have reached its base, so it is not counted as relayed and is sent again.
TEST_F(RelayFixture, AnOrderTheServerNeverAcknowledgedIsAFailureAndIsSentAgain)
{
    using plain::OneShotServer;
    beClient(*client, false);
    MessageBoxCatcher catcher;
    const auto stopTo = [&](OneShotServer &peer) {
        client->NMMsg->Port = peer.port();
        click(client->Button10);
        return peer.received();
    };
    OneShotServer crashed(OneShotServer::Answer::CloseWithoutReply);
    EXPECT_EQ(stopTo(crashed), "0007Tarvel_0006COM::9");
    ASSERT_EQ(catcher.boxes.size(), 1);
    EXPECT_EQ(catcher.boxes[0].text, QString::fromUtf8("Le serveur n'a pas accusé réception de l'ordre."));
    EXPECT_EQ(client->LastRelayed, 0);

    OneShotServer healthy;
    EXPECT_EQ(stopTo(healthy), "0007Tarvel_0006COM::9") << "the same stop, sent again";
    EXPECT_EQ(catcher.boxes.size(), 1);
    EXPECT_EQ(client->LastRelayed, 9);
}

// A server that reads the move and never answers it: its base may be moving
// on it, so the stop that follows goes out though the last order
// acknowledged was a stop; once the stop is acknowledged, none follows.
TEST_F(RelayFixture, AStopAfterAMoveThatWentUnansweredGoesOut)
{
    SilentServer silent(QStringLiteral("COM::9"));
    client->NMMsg->Port = silent.port();
    client->NMMsg->TimeOut = 300;
    beClient(*client, false);
    MessageBoxCatcher catcher;
    click(client->Button10);
    click(client->Button7);
    EXPECT_EQ(catcher.boxes.size(), 1) << "the move's own failure";
    EXPECT_EQ(client->LastRelayed, 9);
    click(client->Button10);
    click(client->Button10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.received().size() >= 3; }, 2000));
    QTest::qWait(100);
    QStringList texts;
    for (const auto &message : silent.received())
        texts << message.text;
    EXPECT_EQ(texts, (QStringList{"COM::9", "COM::7", "COM::9"}))
        << "once acknowledged, a stop after a stop stays home";
    EXPECT_EQ(catcher.boxes.size(), 1);
}

// The network panel names another server after a move: the stop goes to
// both, the one the move went to first of all.
TEST_F(RelayFixture, AStopReachesTheServerAMoveWentToAfterTheHostChanged)
{
    serve(*server);
    beClient(*client, false);
    port.take();
    click(client->Button7);
    EXPECT_EQ(serverOrders(), Bytes{7});
    SilentServer other(QStringLiteral("COM::9"));
    client->NMMsg->Port = other.port(); // as if "Host:" named another station
    MessageBoxCatcher catcher;
    click(client->Button10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.bytes == Bytes{9}; }, 2000)) << "the first server's base stops";
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.received().size() == 1; }, 2000));
    EXPECT_TRUE(catcher.boxes.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !client->relay().moveMayStand(); }, 2000));
    click(client->Button10);
    QTest::qWait(100);
    EXPECT_EQ(port.take(), Bytes{9}) << "each server stopped once";
    EXPECT_EQ(other.received().size(), 1u);
}

TEST_F(RelayFixture, AFailingRelayInTheTickShowsOneBoxThenWaitsForTheOperator)
{
    client->NMMsg->Port = closedPort();
    beClient(*client, true);
    MessageBoxCatcher catcher;
    client->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(client.get()));
    client->DXTimer->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.boxes.isEmpty(); }, 2000));
    QTest::qWait(300); // time for more boxes, if ticks went on
    EXPECT_EQ(catcher.boxes.size(), 1) << "ticks stay paused after the failure";
    EXPECT_EQ(client->DirectionText, "");
    // The operator can still reach "Souris": a held press resumes nothing (a
    // tick would empty the word and its box would take the release); the
    // release clicks it, then the ticks resume, steering nothing any more.
    client->DirectionText = QStringLiteral("avant");
    QTest::mousePress(client->Button11, Qt::LeftButton);
    QTest::qWait(150);
    EXPECT_EQ(client->DirectionText, QStringLiteral("avant"));
    QTest::mouseRelease(client->Button11, Qt::LeftButton);
    EXPECT_FALSE(client->keyboardSteering());
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->DirectionText.isEmpty(); }, 2000));
    QTest::qWait(200); // time for a box, if a tick still tried to relay
    EXPECT_EQ(catcher.boxes.size(), 1);
    EXPECT_EQ(client->LastRelayed, 0);
}

struct ServerState : NamedRow {
    std::function<void(TForm1 &)> setUp;
    bool serves;
};

const ServerState serverStates[] = {
    {"serving", [](TForm1 &f) { TwoStations::serve(f); }, true},
    {"disconnected",
     [](TForm1 &f) {
         TwoStations::serve(f);
         click(f.Button3);
     },
     false},
    {"computer mode",
     [](TForm1 &f) {
         TwoStations::serve(f);
         click(f.RadioButton4);
     },
     false},
    {"client role",
     [](TForm1 &f) {
         TwoStations::serve(f);
         click(f.RadioButton2);
     },
     false},
    {"no role",
     [](TForm1 &f) {
         click(f.Button1);
         click(f.RadioButton5);
     },
     false},
};

class ReceivedCommands : public RelayFixture, public testing::WithParamInterface<ServerState> {};

TEST_P(ReceivedCommands, TheServerWritesReceivedCommandsOnlyWhenServingAndNeverShowsThem)
{
    GetParam().setUp(*server);
    port.take();
    chat(*client, QStringLiteral("COM::4"));
    chat(*client, QStringLiteral("123456COM::"));
    chat(*client, QStringLiteral("COM::x"));
    chat(*client, QStringLiteral("salut"));
    EXPECT_EQ(serverOrders(), GetParam().serves ? (Bytes{4, 6}) : Bytes{});
    const QStringList shown{"Tarvel_ :: salut"};
    EXPECT_EQ(memoLines(*server, shown), shown);
    EXPECT_EQ(memoLinesOnce(*client, [](const QStringList &lines) { return lines.size() >= 4; }).size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReceivedCommands, testing::ValuesIn(serverStates), rowName<ServerState>);

TEST_F(RelayFixture, ChatLinesShowAsPlainTextWithControlCharactersVisible)
{
    client->Edit2->setText(QStringLiteral("<i>Zoé</i>"));
    chat(*client, QString());
    chat(*client, QStringLiteral("<b>gras</b> &amp;"));
    client->NMMsg->Host = QStringLiteral("127.0.0.1");
    client->NMMsg->SendMsg(QStringLiteral("a\nb\r\x01"));
    EXPECT_TRUE(everyMessageHandled());
    const QStringList shown{QString::fromUtf8("<i>Zoé</i> :: "), QString::fromUtf8("<i>Zoé</i> :: <b>gras</b> &amp;"),
                            QString::fromUtf8("<i>Zoé</i> :: a‹LF›b‹CR›‹SOH›")};
    EXPECT_EQ(memoLines(*server, shown), shown);
    // The chat line is not cleared after sending.
    EXPECT_EQ(client->Edit1->text(), QStringLiteral("<b>gras</b> &amp;"));
}

// A line separator or a direction override would split or reverse the echo
// while the peer, which receives "?" for them, shows neither; the journal
// keeps what went out too.
TEST_F(RelayFixture, TheEchoAndTheJournalShowWhatThePeerReceives)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("client.jsonl"));
    auto journal = std::make_unique<journal::Journal>(path.toStdString());
    client->setJournal(journal.get());
    client->Edit2->setText(QStringLiteral("Zo\u202Ee"));
    chat(*client, QStringLiteral("a\u2028b\u202Ec\u200Fd\U0001F600\u4E2D"));
    EXPECT_TRUE(everyMessageHandled());
    const QStringList expected{QStringLiteral("Zo?e :: a?b?c?d??")};
    EXPECT_EQ(memoLines(*server, expected), expected);
    EXPECT_EQ(memoLines(*client, expected), expected);
    client->setJournal(nullptr);
    journal.reset();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject line = QJsonDocument::fromJson(file.readLine()).object();
    EXPECT_EQ(line[QStringLiteral("kind")].toString(), QStringLiteral("chat"));
    EXPECT_EQ(line[QStringLiteral("nickname")].toString(), QStringLiteral("Zo?e"));
    EXPECT_EQ(line[QStringLiteral("text")].toString(), QStringLiteral("a?b?c?d??"));
}

TEST_F(RelayFixture, AStationSendingToItselfShowsTheLineTwice)
{
    server->NMMsg->Port = server->NMMSGServ->listeningPort();
    chat(*server, QStringLiteral("moi"));
    EXPECT_TRUE(everyMessageHandled());
    const QStringList twice{"Tarvel_ :: moi", "Tarvel_ :: moi"};
    EXPECT_EQ(memoLines(*server, twice), twice);
}

// A click anywhere resumes the ticks; their stop, with nothing held, is no
// order of the operator's: it fails without a box, said once in the memo,
// so that the operator is not trapped under one box per click.
TEST_F(RelayFixture, AfterAFailureTheTicksOwnStopTrapsNobodyUnderBoxes)
{
    client->NMMsg->Port = closedPort();
    beClient(*client, true);
    MessageBoxCatcher catcher;
    client->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(client.get()));
    client->DXTimer->SetEnabled(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.boxes.isEmpty(); }, 2000));
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(client->Edit1, Qt::LeftButton);
        QTest::qWait(150);
    }
    EXPECT_EQ(catcher.boxes.size(), 1);
    const QStringList memo = memoLines(*client);
    EXPECT_EQ(memo.filter(QString::fromUtf8("impossible : La connection a échoué")).size(), 1)
        << memo.join('\n').toStdString();
    EXPECT_TRUE(client->windowTitle().contains(QStringLiteral("LIAISON PERDUE")));
}

// A chat line too long for the wire never reached the network: the link is
// no worse for it.
TEST_F(RelayFixture, AChatLineRefusedHereRaisesNoLinkAlarm)
{
    serve(*server);
    beClient(*client, false);
    click(client->Button10);
    MessageBoxCatcher catcher;
    chat(*client, QString(10000, QLatin1Char('x')));
    ASSERT_EQ(catcher.boxes.size(), 1);
    EXPECT_TRUE(catcher.boxes[0].text.startsWith(QStringLiteral("Message trop long")));
    QTest::qWait(300); // the title's own quarter of a second
    EXPECT_FALSE(client->windowTitle().contains(QStringLiteral("LIAISON PERDUE")))
        << client->windowTitle().toStdString();
}

// A name that does not resolve is said as such, in the memo and on
// standard error; an address that is none has only the box's words.
TEST_F(RelayFixture, AnInvalidHostIsNotedInTheMemoBeforeTheErrorBox)
{
    struct Case {
        const char *host;
        QStringList memo;
    };
    const QString unresolved = QString::fromUtf8("« nowhere.invalid » : nom d'hôte introuvable (Host not found)");
    const Case cases[] = {
        {"0.0.0.0", {"NMMsg: InvalidHost..."}},
        {"nowhere.invalid", {"NMMsg: InvalidHost...", unresolved}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        MessageBoxCatcher catcher;
        client->Memo1->clear();
        client->Edit3->setText(QString::fromUtf8(c.host));
        testing::internal::CaptureStderr();
        chat(*client, QStringLiteral("salut"));
        const std::string stderrText = testing::internal::GetCapturedStderr();
        ASSERT_EQ(catcher.boxes.size(), 1);
        EXPECT_EQ(catcher.boxes[0].text, QStringLiteral("Adresse distante nulle."));
        EXPECT_EQ(memoLines(*client, c.memo), c.memo);
        EXPECT_EQ(stderrText.find(unresolved.toStdString()) != std::string::npos, c.memo.size() > 1) << stderrText;
    }
}

// The stop key in the chat line, as anywhere: one stop to the server.
TEST_F(RelayFixture, TheStopKeyOnAClientRelaysAStopWhereverTheFocusIs)
{
    serve(*server);
    beClient(*client, true);
    port.take();
    QTest::keyPress(client.get(), Qt::Key_Left);
    tick();
    EXPECT_EQ(serverOrders(), Bytes{7});
    client->Edit1->setFocus();
    QTest::keyClick(client->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(serverOrders(), Bytes{9});
    EXPECT_EQ(clientPort.take().back(), 9) << "this station's own port too";
    QTest::keyClick(client->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(serverOrders(), Bytes{9}) << "a stop after a stop goes out all the same";
    QTest::keyRelease(client.get(), Qt::Key_Left);
}

// A stop asked for while a send hangs on a server that does not reply to
// it: the hung send is given up, and the stop goes out at once on a
// connection of its own, not refused as a second send would be, and has its
// reply.
TEST_F(RelayFixture, AStopGoesOutAtOnceWhileAnotherSendHangs)
{
    serve(*server);
    beClient(*client, false);
    port.take();
    click(client->Button10); // a stop relayed last: the next one goes out all the same
    ASSERT_EQ(serverOrders(), (Bytes{9}));
    SilentServer hung(QStringLiteral("COM::9"));
    client->NMMsg->Port = hung.port();
    client->NMMsg->TimeOut = 800;
    MessageBoxCatcher catcher;
    std::chrono::steady_clock::time_point stopAskedAt;
    QTimer::singleShot(300, client.get(), [&] {
        stopAskedAt = std::chrono::steady_clock::now();
        click(client->Button10);
    });
    click(client->Button7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hung.received().size() == 2; }, 3000));
    const auto received = hung.received();
    EXPECT_EQ(received[0].text, QStringLiteral("COM::7"));
    EXPECT_EQ(received[1].text, QStringLiteral("COM::9"));
    EXPECT_LT(received[1].at - stopAskedAt, std::chrono::milliseconds(300)) << "not after the hung send's bound";
    QTest::qWait(1000);
    EXPECT_EQ(client->LastRelayed, 9);
    EXPECT_TRUE(catcher.boxes.isEmpty());
    for (const auto &box : catcher.boxes)
        EXPECT_FALSE(box.text.contains(QString::fromUtf8("Déjà connecté")) || box.text.contains(QStringLiteral("10037"))
                     || box.text.contains(QStringLiteral("inconnue")))
            << box.text.toStdString();
}

// A chat line given up for a stop is said as not sent, not left standing
// as its echo showed it.
TEST_F(RelayFixture, AChatLineGivenUpForAStopIsSaidNotSent)
{
    SilentServer hung(QStringLiteral("COM::9"));
    client->NMMsg->Port = hung.port();
    beClient(*client, false);
    MessageBoxCatcher catcher;
    client->NMMsg->TimeOut = 3000;
    QTimer::singleShot(300, client.get(), [&] { click(client->Button10); });
    chat(*client, QStringLiteral("bonjour"));
    const QStringList memo = memoLines(*client);
    EXPECT_EQ(memo.filter(QString::fromUtf8("Message non envoyé")).size(), 1) << memo.join('\n').toStdString();
    EXPECT_EQ(client->Edit1->text(), QStringLiteral("bonjour")) << "kept in Msg:";
}

// The same while the hung send is still in its handshake: the stop's own
// connection is watched apart from the one given up.
TEST_F(RelayFixture, AStopGoesOutAtOnceWhileAnotherSendHangsInItsHandshake)
{
    plain::FullQueue hole;
    SilentServer stopped(QStringLiteral("COM::9"));
    client->NMMsg->Port = hole.port();
    client->NMMsg->TimeOut = 800;
    beClient(*client, false);
    MessageBoxCatcher catcher;
    std::chrono::steady_clock::time_point stopAskedAt;
    QTimer::singleShot(300, client.get(), [&] {
        client->NMMsg->Port = stopped.port();
        stopAskedAt = std::chrono::steady_clock::now();
        click(client->Button10);
    });
    click(client->Button7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.received().size() == 1; }, 3000));
    EXPECT_EQ(stopped.received()[0].text, QStringLiteral("COM::9"));
    EXPECT_LT(stopped.received()[0].at - stopAskedAt, std::chrono::milliseconds(300));
    QTest::qWait(500);
    EXPECT_EQ(client->LastRelayed, 9);
    EXPECT_TRUE(catcher.boxes.isEmpty()) << catcher.boxes.value(0).text.toStdString();
}

} // namespace
