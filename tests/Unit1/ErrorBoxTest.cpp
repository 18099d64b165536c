/*
 * Tests the station's error-box helpers: errorBoxText's rule for adding a full stop,
 * applicationTitle's naming of the program, and how exceptions from a handler run by runHandler,
 * or escaping any event, end in one critical box. MessageBoxCatcher records each box that opens,
 * so the tests check how many boxes opened, with what text and title.
 */
#include "Unit1/ErrorBox.h"
#include "tests/support/Click.h"
#include "tests/support/MessageBoxCatcher.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ErrorBoxText, AddsAStopOnlyAfterACharacterThatSortsAfterTheDot)
{
    // Compared by code: "-" (0x2D) and ")" (0x29) sort before "." (0x2E), so nothing is added; "/"
    // (0x2F) sorts after it and gets one. A final "." is not after itself, and the empty text
    // stays empty.
    const std::pair<const char *, const char *> cases[] = {
        {"Déjà connecté", "Déjà connecté."},
        {"10061:Connection refused", "10061:Connection refused."},
        {"Adresse distante nulle (locale)", "Adresse distante nulle (locale)"},
        {"La connection a échoué.", "La connection a échoué."},
        {"1-", "1-"},
        {"1/", "1/."},
        {"€", "€."}, // 0x80 in the single-byte set
        {"Ω", "Ω."}, // not in the set: written "?", which sorts after "."
        {"", ""},
    };
    for (const auto &[message, shown] : cases)
        EXPECT_EQ(errorBoxText(QString::fromUtf8(message)), QString::fromUtf8(shown)) << message;
}

TEST(ApplicationTitle, IsTheProgramNameWithoutFolderAndExtensionInLowerCaseAfterTheFirst)
{
    EXPECT_EQ(applicationTitle("/usr/bin/basestation"), "basestation");
    // Folder and extension are dropped, and only the first letter keeps its case: "BaseStation"
    // becomes "Basestation".
    EXPECT_EQ(applicationTitle("/opt/Robot/BaseStation.EXE"), "Basestation");
    EXPECT_EQ(applicationTitle("project1.exe"), "project1");
}

TEST(ErrorBox, AnErrorInAHandlerEndsItShowsTheBoxAndTheProgramGoesOn)
{
    MessageBoxCatcher catcher;
    QPushButton button(QStringLiteral("go"));
    bool afterThrow = false;
    int clicks = 0;
    // The first click throws inside runHandler and opens the box; the second runs to the end with
    // no new box, showing the handler still runs after an error.
    QObject::connect(&button, &QPushButton::clicked, [&] {
        runHandler([&] {
            ++clicks;
            if (clicks == 1)
                throw std::runtime_error("La connection a échoué");
            afterThrow = true;
        });
    });
    button.show();
    click(&button);
    ASSERT_EQ(catcher.boxes.size(), 1);
    EXPECT_TRUE(catcher.boxes[0].critical);
    EXPECT_EQ(catcher.boxes[0].text, QString::fromUtf8("La connection a échoué."));
    EXPECT_EQ(catcher.boxes[0].title, "unit1_tests"); // this program's name
    click(&button);
    EXPECT_TRUE(afterThrow);
    EXPECT_EQ(catcher.boxes.size(), 1);
}

// An error raised in event code outside the station's handlers is caught
// where the application dispatches the event, and shown the same way.
TEST(ErrorBox, AnErrorEscapingAnyEventReachesTheSameBox)
{
    class Throwing : public QObject {
    protected:
        // Throws for every event; the posted event reaches it only through the event loop, which
        // qWaitFor keeps running.
        bool event(QEvent *) override { throw std::runtime_error("Echec"); }
    };
    MessageBoxCatcher catcher;
    Throwing object;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !catcher.boxes.isEmpty(); }, 2000)) << "no error box";
    ASSERT_EQ(catcher.boxes.size(), 1);
    // "c" sorts after ".", so the stop is added.
    EXPECT_EQ(catcher.boxes[0].text, "Echec.");
}

} // namespace
