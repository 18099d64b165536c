#include "Unit1/Form1.h"
#include "app/StationJournal.h"
#include "app/StationPort.h"
#include "base/PortBackend.h"
#include "base/SendToBase.h"
#include "tests/support/Click.h"
#include "tests/support/PtyPair.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The station's real serial port on a pseudo-terminal behind a stable
// name, its real window and journal, and the service that keeps the port.
class PortServiceTest : public testing::Test {
protected:
    void start(const std::string &options = {})
    {
        std::filesystem::create_symlink(board->slavePath(), link);
        opened = openPort("serial:" + link + options);
        setBasePort(opened.port.get());
        journal = std::make_unique<StationJournal>(journalPath);
        form = std::make_unique<TForm1>(QString::fromStdString(opened.port->description()), 0);
        journal->attach(*form);
        service = servePort(*opened.port, opened.repeat, *form, journal.get());
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    ~PortServiceTest() override { setBasePort(nullptr); }

    // What the board got within the deadline, the Qt events going on meanwhile.
    std::string received(std::size_t count, std::chrono::milliseconds deadline = 2s)
    {
        std::string bytes;
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
            QTest::qWait(5);
            bytes += board->read(count - bytes.size(), 0ms);
        }
        return bytes;
    }

    // The cable pulled out, the stable name going with the device as udev
    // has it: a dangling link could meet another program's pseudo-terminal
    // under the same number.
    void unplug()
    {
        std::filesystem::remove(link);
        board->unplug();
    }
    // And put back: a new device behind the same name.
    void replug()
    {
        board = std::make_unique<PtyPair>();
        std::filesystem::create_symlink(board->slavePath(), link);
    }

    bool titleSays(const QString &text) const { return form->windowTitle().contains(text); }

    std::vector<QJsonObject> journalLines(const QString &kind)
    {
        QFile file(QString::fromStdString(journalPath));
        file.open(QIODevice::ReadOnly);
        std::vector<QJsonObject> lines;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (const QJsonObject object = QJsonDocument::fromJson(line).object(); object.value("kind") == kind)
                lines.push_back(object);
        return lines;
    }

    QTemporaryDir dir;
    const std::string link = dir.filePath("usb-board-if00").toStdString();
    const std::string journalPath = dir.filePath("journal.jsonl").toStdString();
    std::unique_ptr<PtyPair> board = std::make_unique<PtyPair>();
    PortOpenResult opened;
    std::unique_ptr<StationJournal> journal;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<PortService> service;
};

struct PanelCase {
    const char *name;
    std::function<void(TForm1 &)> panel; // after the start's 0
    std::string before;                  // what the board got from it
    std::string restored;
};

void PrintTo(const PanelCase &c, std::ostream *out) { *out << c.name; }

class PanelStateRestore : public PortServiceTest, public testing::WithParamInterface<PanelCase> {};

// What the panel shows when the cable goes, and what the base that comes
// back is given: never the move that was latched.
TEST_P(PanelStateRestore, APortBackIsGivenThePanelsStateWithoutTheMove)
{
    const PanelCase &c = GetParam();
    start();
    ASSERT_EQ(received(1), std::string(1, '\0'));
    c.panel(*form);
    ASSERT_EQ(received(c.before.size()), c.before);
    unplug();
    // Moves ordered while the cable is out are refused; the loss is told
    // once, whether an order or the watch finds it.
    if (form->Button7->isEnabled())
        for (int i = 0; i < 2; ++i)
            click(form->Button7);
    const QString lost = QString::fromStdString("PORT PERDU (" + link + ": ");
    ASSERT_TRUE(QTest::qWaitFor([&] { return titleSays(lost); }, 2000)) << form->windowTitle().toStdString();
    replug();
    EXPECT_EQ(received(c.restored.size() + 1, 2s), c.restored) << "and nothing after it";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !titleSays(QStringLiteral("PORT PERDU")); }, 2000))
        << form->windowTitle().toStdString();
    const std::vector<QJsonObject> links = journalLines(QStringLiteral("port_link"));
    ASSERT_EQ(links.size(), 2u) << "one line for the loss, one for the return";
    EXPECT_EQ(links[0].value("state"), "lost");
    EXPECT_TRUE(links[0].value("reason").toString().startsWith(QString::fromStdString(link + ": ")));
    EXPECT_EQ(links[1].value("state"), "back");
    EXPECT_EQ(journalLines(QStringLiteral("port")).back().value("cause"), "port-restored");
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PanelStateRestore,
    testing::Values(PanelCase{"ComputerModeMovingLeft", [](TForm1 &f) { click(f.Button1), click(f.Button7); },
                              "\x01\x07", "\x01\x02\x09"},
                    PanelCase{"AutonomousMode", [](TForm1 &f) { click(f.Button1), click(f.RadioButton3); }, "\x01\x03",
                              "\x01\x02\x09"},
                    PanelCase{"Disconnected", [](TForm1 &f) { click(f.Button1), click(f.Button3); }, "\x01\x04",
                              "\x04"}),
    [](const testing::TestParamInfo<PanelCase> &info) { return std::string(info.param.name); });

// With a heartbeat the latched order goes out again at every period, the
// move and then the stop that replaced it; without one, once per order.
TEST_F(PortServiceTest, TheHeartbeatWritesTheLatchedOrderAgainAndOnlyIt)
{
    start(",repeat=50");
    click(form->Button1);
    click(form->Button7);
    const std::string moving = received(12);
    EXPECT_EQ(moving.substr(0, 3), std::string("\x00\x01\x07", 3));
    EXPECT_EQ(moving.substr(3), std::string(9, '\x07')) << "the move, again and again";
    click(form->Button10);
    const std::string stopped = received(6);
    const std::size_t stop = stopped.find('\x09');
    ASSERT_NE(stop, std::string::npos);
    EXPECT_EQ(stopped.substr(stop), std::string(stopped.size() - stop, '\x09')) << "nothing but the stop after it";
}

TEST_F(PortServiceTest, WithoutAHeartbeatEachOrderIsWrittenOnce)
{
    start();
    click(form->Button1);
    click(form->Button7);
    EXPECT_EQ(received(4, 500ms), std::string("\x00\x01\x07", 3));
}

} // namespace
