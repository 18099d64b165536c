// The safe stop on a real X server: keys held with xdotool, another client
// taking the focus as when the operator clicks into another program.

#include "Unit1/Form1.h"
#include "net/TNMMSGServ.h"
#include "tests/support/Click.h"
#include "tests/support/RecordingPort.h"
#include "tests/support/X11Focus.h"

#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Holds Left for as long as the process lives; the X server releases the
// keys of a client that goes away.
class HeldLeft {
public:
    HeldLeft() { xdotool_.start(QStringLiteral("xdotool"), {"keydown", "Left", "sleep", "30"}); }
    ~HeldLeft()
    {
        QProcess::execute(QStringLiteral("xdotool"), {"keyup", "Left"});
        xdotool_.kill();
        xdotool_.waitForFinished();
    }

private:
    QProcess xdotool_;
};

// Each test runs with the safe stop off (the station's default) and on.
class SafeStop : public testing::TestWithParam<bool> {
protected:
    std::unique_ptr<TForm1> station(quint16 serverPort = 6711)
    {
        auto form = std::make_unique<TForm1>(port.base, 0, serverPort);
        form->setSafeStop(GetParam());
        form->show();
        moveX11Focus(form.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        return form;
    }

    static bool lastIs(const std::vector<std::uint8_t> &bytes, std::uint8_t code)
    {
        return !bytes.empty() && bytes.back() == code;
    }

    RecordingPort port;
};

TEST_P(SafeStop, LeavingTheWindowWhileSteeringStopsTheBaseOnlyWhenOn)
{
    auto form = station();
    click(form->Button1);
    click(form->Button12);
    HeldLeft left;
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastIs(port.bytes, 7); }, 3000));
    moveX11Focus();
    ASSERT_TRUE(applicationBecomes(Qt::ApplicationInactive));
    if (GetParam())
        EXPECT_TRUE(QTest::qWaitFor([&] { return lastIs(port.bytes, 9); }, 3000));
    else
        QTest::qWait(100); // time for a stop, if one came
    EXPECT_EQ(port.bytes.back(), GetParam() ? 9 : 7);
}

TEST_P(SafeStop, ClosingWhileConnectedStopsALatchedMoveOnlyWhenOn)
{
    auto form = station();
    click(form->Button1);
    click(form->Button7);
    port.take();
    form->close();
    EXPECT_EQ(port.take(), GetParam() ? Bytes{9} : Bytes{});
}

TEST_P(SafeStop, AClientRelaysOneStopWhenLeftOnlyWhenOn)
{
    auto server = station();
    auto client = station(server->NMMSGServ->listeningPort());
    click(server->Button1);
    click(server->RadioButton5);
    click(server->RadioButton1);
    click(client->Button1);
    click(client->RadioButton5);
    click(client->RadioButton2);
    click(client->Button12);
    moveX11Focus(client.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(client.get()));
    {
        HeldLeft left;
        ASSERT_TRUE(QTest::qWaitFor([&] { return lastIs(port.bytes, 7); }, 3000));
        port.take();
        moveX11Focus();
        ASSERT_TRUE(applicationBecomes(Qt::ApplicationInactive));
        if (GetParam()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !port.bytes.empty(); }, 3000));
        }
        QTest::qWait(200); // time for another order, or any order when off
    }
    // On, the client also repeats its 7 until the stop.
    Bytes relayed = port.take();
    relayed.erase(relayed.begin(), std::find_if(relayed.begin(), relayed.end(), [](auto c) { return c != 7; }));
    EXPECT_EQ(relayed, GetParam() ? Bytes{9} : Bytes{});
}

INSTANTIATE_TEST_SUITE_P(OffAndOn, SafeStop, testing::Bool(),
                         [](const auto &info) { return info.param ? "On" : "Off"; });

} // namespace
