#include "tests/Unit1/FormFixture.h"
#include "tests/net/PlainSockets.h"
#include "tests/support/MessageBoxCatcher.h"

#include "Unit1/view/StationFont.h"
#include "Unit1/view/TDXTimer.h"
#include "net/ChatLine.h"
#include "net/TNMMsg.h"
#include "net/Windows1252.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScrollBar>
#include <QTimer>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Received lines reach the memo through the server's handler, one per pass
// of the event loop, as the message server hands them over.
class ChatMemoFixture : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        form->DXTimer->SetEnabled(false); // no tick paints the window meanwhile
        QTest::qWait(50);
    }

    QStringList receive(int count, const QString &text = QStringLiteral("ligne "))
    {
        QStringList shown;
        for (int i = 0; i < count; ++i) {
            form->NMMSGServMSG(nullptr, QStringLiteral("Zoé"), text + QString::number(i));
            shown << QString::fromUtf8("Zoé :: ") + text + QString::number(i);
            QCoreApplication::processEvents();
        }
        return shown;
    }

    QStringList lines() const { return form->Memo1->toPlainText().split('\n'); }
    bool shows(const QStringList &expected) const
    {
        return QTest::qWaitFor([&] { return lines() == expected; }, 2000);
    }
};

TEST_F(ChatMemoFixture, ABurstOfLinesShowsWholeAndInOrderInOneRepaint)
{
    PaintCounter memo(form->Memo1->viewport()), groupBox(form->GroupBox2);
    const QStringList sent = receive(200);
    EXPECT_TRUE(shows(sent));
    QTest::qWait(50);
    EXPECT_EQ(memo.paints, 1);
    EXPECT_EQ(groupBox.paints, 0) << "the scroll bar paints its own background";
}

// No tick runs while a modal box is open; the lines show all the same.
TEST_F(ChatMemoFixture, LinesShowWhileAnErrorBoxIsOpen)
{
    QMessageBox box(QMessageBox::Critical, "", "", QMessageBox::Ok, form.get());
    QStringList sent;
    bool shownInTheBox = false;
    QTimer::singleShot(0, &box, [&] { sent = receive(3); });
    QTimer::singleShot(500, &box, [&] {
        shownInTheBox = lines() == sent;
        box.done(QMessageBox::Ok);
    });
    box.exec();
    EXPECT_TRUE(shownInTheBox);
}

// A send that fails once its message is out: the echo stands in the memo
// before the error box opens, as the failure lines do.
TEST_F(ChatMemoFixture, TheEchoOfAFailedSendStandsBeforeItsErrorBox)
{
    click(form->Button1);
    click(form->RadioButton5);
    plain::OneShotServer peer(plain::OneShotServer::Answer::ResetWithoutReply);
    form->NMMsg->Port = peer.port();
    form->Edit1->setText(QStringLiteral("salut"));
    MessageBoxCatcher catcher;
    QStringList atTheBox;
    catcher.whenOpen = [&] { atTheBox = lines(); };
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    ASSERT_EQ(catcher.boxes.size(), 1);
    EXPECT_EQ(atTheBox, QStringList{"Tarvel_ :: salut"});
}

TEST_F(ChatMemoFixture, TheMemoKeepsOnlyItsLatestLines)
{
    const QStringList sent = receive(5100);
    EXPECT_TRUE(shows(sent.mid(100)));

    // The longest lines the protocol carries: the oldest go long before 5,000.
    const QStringList longest = receive(150, QString(9999, QLatin1Char('x')));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().last() == longest.last(); }, 2000));
    const QStringList kept = lines();
    EXPECT_LE(form->Memo1->document()->characterCount(), 1'000'000);
    EXPECT_GE(kept.size(), 90);
    EXPECT_EQ(kept, longest.mid(longest.size() - kept.size()));
}

// Whatever bytes arrive, their memo line is one line of characters that the
// window's own face draws: no empty boxes.
TEST(ChatLine, EveryReceivedByteShowsAsCharactersTheFaceDraws)
{
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    const QString line = chatLine(fromWindows1252(everyByte), fromWindows1252(everyByte));
    const QRawFont face = QRawFont::fromFont(stationFont());
    ASSERT_EQ(face.familyName(), QStringLiteral("Liberation Sans"));
    for (const QChar c : line)
        EXPECT_TRUE(face.supportsCharacter(c)) << "U+" << std::hex << unsigned(c.unicode());
    EXPECT_FALSE(line.contains(QChar::LineSeparator) || line.contains(QChar::ParagraphSeparator));
    EXPECT_TRUE(line.contains(QString::fromUtf8("‹NUL›‹SOH›")) && line.contains(QString::fromUtf8("~‹DEL›€‹x81›")))
        << line.toStdString();
}

} // namespace
