#pragma once

#include "Unit1/Form1.h"
#include "Unit1/view/TDXTimer.h"
#include "net/TNMMSGServ.h"
#include "net/TNMMsg.h"
#include "tests/support/Click.h"
#include "tests/support/RecordingPort.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// Two stations in this process on loopback: `server` serves whatever reaches
// its message server, `client` sends there; each has its own recording port
// (`port` is the server's). Their frame timers stay paused: ticks are run by hand.
class TwoStations : public testing::Test {
public:
    // What an operator does at one station (public: table rows do it too).

    // Connected, network mode, "Serveur".
    static void serve(TForm1 &f)
    {
        click(f.Button1);
        click(f.RadioButton5);
        click(f.RadioButton1);
    }

    // Connected, network mode, "Client", and keyboard steering if asked.
    static void beClient(TForm1 &f, bool keyboard)
    {
        click(f.Button1);
        click(f.RadioButton5);
        click(f.RadioButton2);
        if (keyboard)
            click(f.Button12);
    }

    // Types a chat line and sends it with Enter.
    static void chat(TForm1 &f, const QString &text)
    {
        f.Edit1->setText(text);
        QTest::keyClick(f.Edit1, Qt::Key_Return);
    }

    static QStringList memoShown(const TForm1 &f) { return f.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }

    // The memo's lines once they are what WANTED wants, or after five
    // seconds: the memo shows a line within one frame of its arrival, and a
    // loaded machine may run that frame late.
    template <class Wanted>
    static QStringList memoLinesOnce(const TForm1 &f, Wanted wanted)
    {
        QStringList lines;
        QTest::qWaitFor(
            [&] {
                lines = memoShown(f);
                return wanted(lines);
            },
            5000);
        return lines;
    }

    static QStringList memoLines(const TForm1 &f, const QStringList &expected)
    {
        return memoLinesOnce(f, [&](const QStringList &lines) { return lines == expected; });
    }

    // The memo's lines after a few frames: for a line that must not come.
    static QStringList memoLines(const TForm1 &f)
    {
        QTest::qWait(50);
        return memoShown(f);
    }

protected:
    void SetUp() override
    {
        server = std::make_unique<TForm1>(port.base, 0);
        ASSERT_NE(server->NMMSGServ->listeningPort(), 0);
        client = std::make_unique<TForm1>(clientPort.base, 0, server->NMMSGServ->listeningPort());
        for (TForm1 *form : {server.get(), client.get()}) {
            form->show();
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        }
        server->DXTimer->SetEnabled(false);
        client->DXTimer->SetEnabled(false);
        countMessages(*server);
        countMessages(*client);
    }

    // Waits until each message that a station has sent so far has been
    // handled by the station it went to; false when that takes five seconds.
    bool everyMessageHandled()
    {
        return QTest::qWaitFor([this] { return handled_ == sent_; }, 5000);
    }

private:
    // Declared before the stations, which count into them until they go.
    int sent_ = 0, handled_ = 0;

protected:
    RecordingPort port, clientPort;
    std::unique_ptr<TForm1> server, client;

private:
    void countMessages(TForm1 &f)
    {
        f.NMMsg->OnMessageSent = [this, sent = f.NMMsg->OnMessageSent] {
            ++sent_;
            sent();
        };
        f.NMMSGServ->OnMSG = [this, handle = f.NMMSGServ->OnMSG](QObject *sender, const QString &from,
                                                                 const QString &text) {
            const auto counted = qScopeGuard([this] { ++handled_; });
            handle(sender, from, text);
        };
    }
};
