// Who drives a serving station's base, and what its operator sees and can
// do about it: the allow list, the title naming the driver, the stop key
// and its lock-out. Clients are plain sockets from distinct loopback
// addresses, so each is a peer of its own.
#include "tests/Unit1/FormFixture.h"
#include "tests/net/PlainSockets.h"

#include "net/AllowList.h"
#include "net/SocketIo.h"
#include "net/TNMMSGServ.h"
#include "net/WireFormat.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using Bytes = std::vector<std::uint8_t>;

class DriverFixture : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        click(form->Button1);
        click(form->RadioButton5);
        click(form->RadioButton1);
        port.take();
    }

    // One message from a peer at `from`, handled by the station before this returns.
    void sendFrom(const char *from, const char *name, const char *text)
    {
        const int handledBefore = handled_;
        plain::runWhileServing([&] {
            FdHandle fd = plain::connectTo(form->NMMSGServ->listeningPort(), "127.0.0.1", from);
            plain::writeBytes(fd.get(), plain::message(name, text));
            EXPECT_EQ(socketio::readExactly(fd.get(), wire::replySize), QByteArray(wire::reply, wire::replySize));
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return handled_ > handledBefore; }, 2000));
    }

    QStringList memo() const
    {
        QTest::qWait(50); // the memo shows a line within a frame
        return form->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts);
    }

    bool titleHolds(const QString &text, int ms = 1000) const
    {
        return QTest::qWaitFor([&] { return form->windowTitle().contains(text); }, ms);
    }

    void countHandled()
    {
        form->NMMSGServ->OnMSG = [this, handle = form->NMMSGServ->OnMSG](QObject *sender, const QString &from,
                                                                         const QString &text) {
            handle(sender, from, text);
            ++handled_;
        };
    }

    int handled_ = 0;
};

class AllowedDrivers : public DriverFixture {
protected:
    void SetUp() override
    {
        DriverFixture::SetUp();
        form->setAllowList(*AllowList::parse({QStringLiteral("127.0.0.2")}).list);
        countHandled();
    }
};

TEST_F(AllowedDrivers, OnlyAnAllowedPeerDrivesAndARefusedOneIsToldOncePerBurst)
{
    sendFrom("127.0.0.3", "Intrus", "COM::5");
    sendFrom("127.0.0.3", "Intrus", "COM::6");
    EXPECT_EQ(port.take(), Bytes{});
    EXPECT_EQ(memo(), QStringList{QString::fromUtf8("Ordre refusé de 127.0.0.3 (Intrus)")});
    sendFrom("127.0.0.2", "Tarvel_", "COM::5");
    EXPECT_EQ(port.take(), Bytes{5});
}

TEST_F(AllowedDrivers, ARefusedPeersChatLineShowsWhereItComesFrom)
{
    sendFrom("127.0.0.3", "Tarvel_", "c'est moi");
    sendFrom("127.0.0.2", "Tarvel_", "non, moi");
    EXPECT_EQ(memo(), (QStringList{"[127.0.0.3] Tarvel_ :: c'est moi", "Tarvel_ :: non, moi"}));
}

TEST_F(AllowedDrivers, ARefusedPeerDoesNotKeepTheDriversLinkAlive)
{
    form->setLinkTimeout(300);
    sendFrom("127.0.0.2", "Tarvel_", "COM::7");
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(100);
        sendFrom("127.0.0.3", "Intrus", "encore là");
    }
    EXPECT_EQ(port.take(), (Bytes{7, 9})) << "stopped 300 ms after the driver went silent";
}

class ServedBase : public DriverFixture {
protected:
    void SetUp() override
    {
        DriverFixture::SetUp();
        countHandled();
    }
};

TEST_F(ServedBase, TheTitleSaysWhichOrderTheBaseFollowsAndWhoGaveIt)
{
    EXPECT_TRUE(titleHolds(QString::fromUtf8("en attente d'un client")));
    sendFrom("127.0.0.2", "Tarvel_", "COM::7");
    EXPECT_TRUE(titleHolds(QString::fromUtf8("à gauche, Tarvel_ (127.0.0.2), depuis 0 s")));
    EXPECT_TRUE(form->windowTitle().startsWith(QString::fromUtf8("à gauche"))) << form->windowTitle().toStdString();
    EXPECT_TRUE(titleHolds(QString::fromUtf8("client Tarvel_ (127.0.0.2), entendu il y a 0 s")));
    EXPECT_TRUE(titleHolds(QString::fromUtf8("depuis 1 s"), 2000)) << "the age of the move counts on";
}

TEST_F(ServedBase, TheStopKeyStopsTheBaseAndLocksTheClientsMovesOutUntilLifted)
{
    sendFrom("127.0.0.2", "Tarvel_", "COM::8");
    port.take();
    // Wherever the focus is: here in the chat line.
    form->Edit1->setFocus();
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(port.take(), Bytes{9});
    EXPECT_TRUE(titleHolds(QString::fromUtf8("VERROUILLÉ")));
    EXPECT_TRUE(form->windowTitle().startsWith(
        QString::fromUtf8("ARRÊT D'URGENCE (Ctrl+R pour reprendre) — Stop !, arrêt d'urgence")));

    sendFrom("127.0.0.2", "Tarvel_", "COM::8");
    sendFrom("127.0.0.2", "Tarvel_", "COM::6");
    sendFrom("127.0.0.2", "Tarvel_", "COM::3");
    EXPECT_EQ(port.take(), Bytes{});
    EXPECT_EQ(memo(), QStringList{QString::fromUtf8("Ordre refusé de 127.0.0.2 (Tarvel_) : base verrouillée")});
    sendFrom("127.0.0.2", "Tarvel_", "COM::9");
    EXPECT_EQ(port.take(), Bytes{9}) << "a stop from the client is always obeyed";

    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    sendFrom("127.0.0.2", "Tarvel_", "COM::8");
    EXPECT_EQ(port.take(), Bytes{9}) << "a second stop lifts nothing";

    QTest::keyClick(form->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(form->stopPolicy().locked());
    EXPECT_FALSE(form->stopLatched());
    sendFrom("127.0.0.2", "Tarvel_", "COM::8");
    EXPECT_EQ(port.take(), Bytes{}) << "a repeat of the move held through the lock";
    sendFrom("127.0.0.2", "Tarvel_", "COM::9");
    sendFrom("127.0.0.2", "Tarvel_", "COM::8");
    EXPECT_EQ(port.take(), (Bytes{9, 8})) << "once the client stopped";
}

// With one driver at a time, a second client's moves are answered and not
// written; the operator sees who drives and who was refused, once a burst.
TEST_F(ServedBase, OneDriverAtATimeRefusesAnotherClientsMovesButNotItsStops)
{
    form->setOneDriver(true);
    sendFrom("127.0.0.2", "Tarvel_", "COM::7");
    sendFrom("127.0.0.3", "Souris_", "COM::8");
    sendFrom("127.0.0.3", "Souris_", "COM::8");
    EXPECT_EQ(port.take(), Bytes{7});
    EXPECT_EQ(memo(), QStringList{QString::fromUtf8("Ordre refusé de Souris_ : Tarvel_ conduit")});
    EXPECT_TRUE(titleHolds(QString::fromUtf8("conduite réservée à Tarvel_ (127.0.0.2)")));
    sendFrom("127.0.0.3", "Souris_", "COM::9");
    EXPECT_EQ(port.take(), Bytes{9}) << "anyone's stop";
    sendFrom("127.0.0.2", "Tarvel_", "COM::7");
    EXPECT_EQ(port.take(), Bytes{7}) << "the driver drives on";
}

// What a screen reader hears of the stop keys and of the order the base
// holds, from the view's description and the window's, wherever the focus
// is. A screen reader is told of each change of the window's description:
// it changes with the order, not with the move's age.
TEST_F(ServedBase, TellsHowToStopHowToLiftTheLockAndAnnouncesEachNewOrder)
{
    const QString stop = QString::fromUtf8("Échap arrête la base.");
    const QString lift = QString::fromUtf8("Ctrl+R lève le verrou des mouvements du client.");
    QWidget *view = form->DXDraw;
    const auto described = [](QWidget *widget, const QString &text, int withinMs = 3000) {
        return QTest::qWaitFor([&] { return widget->accessibleDescription().contains(text); }, withinMs);
    };
    ASSERT_TRUE(described(view, stop));
    EXPECT_TRUE(view->accessibleDescription().startsWith(form->windowTitle()));
    EXPECT_FALSE(view->accessibleDescription().contains(lift));

    sendFrom("127.0.0.2", "Tarvel_", "COM::8");
    const QString right = QString::fromUtf8("Ordre de la base : à droite (8). ") + stop;
    EXPECT_TRUE(described(form.get(), right));
    EXPECT_EQ(form->accessibleDescription(), right);
    EXPECT_TRUE(described(view, QStringLiteral("depuis 1 s")));
    EXPECT_EQ(form->accessibleDescription(), right) << "the move's age is no news";

    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(described(form.get(), QString::fromUtf8("Ordre de la base : Stop ! (9). ") + stop + ' ' + lift));
    EXPECT_TRUE(described(view, stop + ' ' + lift));
    EXPECT_TRUE(described(view, QString::fromUtf8("Arrêt d'urgence tenu : Ctrl+R le lève.")));
    QTest::keyClick(form->windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->accessibleDescription().contains(lift); }, 1000));
    EXPECT_FALSE(form->accessibleDescription().contains(lift));
}

} // namespace
