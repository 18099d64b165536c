// The title: first what the port holds and who gave it, then the link, the
// port; each case as the window composes it.
#include "Unit1/StationTitle.h"

#include "base/CommandCodes.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = StationTitleState::Clock;

// An hour past the clock's epoch, so that now minus any age used below, up to 75 s, is still a
// point after the epoch.
const Clock::time_point now = Clock::time_point() + 1h;

// The order was latched age before now; the port is always the same trace path, so every title can
// be checked for its fixed ending.
StationTitleState withOrder(std::uint8_t code, OrderCause cause, Clock::duration age = 0s)
{
    StationTitleState state;
    state.now = now;
    state.order = LatchedOrder{code, std::move(cause), now - age};
    state.port = QStringLiteral("trace:/tmp/ordres");
    return state;
}

TEST(StationTitle, StartsWithTheOrderItsSourceAndTheAgeOfAMove)
{
    struct Case {
        StationTitleState state;
        const char *starts;
    };
    // Worked ages: 3400 ms reads "depuis 3 s", whole seconds only, and 75 s reads "1 min 15 s"; no
    // stop, disconnection or relayed order here shows an age. A relayed order names its sender and
    // address in place of a source, and the safe stop's "focus-lost" is worded as the window going
    // to the background.
    const Case cases[] = {
        {withOrder(CodeUp, {OrderSource::Button, "^", {}, {}}, 3400ms), "en haut, bouton ^, depuis 3 s — "},
        {withOrder(CodeStop, {OrderSource::Button, "@", {}, {}}, 10s), "Stop !, bouton @ — "},
        {withOrder(CodeLeft, {OrderSource::Keyboard, {}, {}, {}}, 75s), "à gauche, clavier, depuis 1 min 15 s — "},
        {withOrder(CodeDown, {OrderSource::Joystick, {}, {}, {}}), "en bas, manette, depuis 0 s — "},
        {withOrder(CodeStop, {OrderSource::Tick, {}, {}, {}}), "Stop !, rien de tenu — "},
        {withOrder(CodeRight, {OrderSource::Relayed, {}, "127.0.0.2", "Tarvel_"}), "à droite, Tarvel_ (127.0.0.2)"},
        {withOrder(CodeStop, {OrderSource::SafeStop, "focus-lost", {}, {}}),
         "Stop !, arrêt de sûreté, fenêtre en arrière-plan"},
        {withOrder(CodeStop, {OrderSource::LinkWatchdog, {}, {}, {}}), "Stop !, liaison perdue — "},
        {withOrder(CodeStop, {OrderSource::StationHung, {}, {}, {}}), "Stop !, station figée — "},
        {withOrder(CodeStop, {OrderSource::EmergencyStop, {}, {}, {}}), "Stop !, arrêt d'urgence — "},
        {withOrder(CodeStart, {OrderSource::Activation, {}, {}, {}}), "démarrage, activation — "},
        {withOrder(CodeDisconnect, {OrderSource::Button, "Deconnexion", {}, {}}), "déconnexion, bouton Deconnexion"},
    };
    for (const Case &c : cases) {
        const QString title = stationTitle(c.state);
        EXPECT_TRUE(title.startsWith(QString::fromUtf8(c.starts))) << title.toStdString();
        // Whatever the order, the title ends with the port and then the window's fixed name.
        EXPECT_TRUE(title.endsWith(QString::fromUtf8("port trace:/tmp/ordres — Station de commande de la base")))
            << title.toStdString();
    }
}

TEST(StationTitle, SaysWhenThereIsNoPortAndWhenThePortRefuses)
{
    StationTitleState state = withOrder(CodeStart, {OrderSource::Activation, {}, {}, {}});
    // The port "none" reads as "aucun port"; once a note is set, it follows in parentheses.
    state.port = QStringLiteral("none");
    EXPECT_TRUE(stationTitle(state).contains(QStringLiteral(" — aucun port — ")));
    state.portNote = QString::fromUtf8("pas de port parallèle utilisable");
    EXPECT_TRUE(stationTitle(state).contains(QString::fromUtf8(" — aucun port (pas de port parallèle utilisable)")));
    state.port = QStringLiteral("trace:/dev/full");
    // A fault is written after the port's name, in capitals, with the device's reason in
    // parentheses.
    state.portFault = QStringLiteral("No space left on device");
    EXPECT_TRUE(stationTitle(state).contains(
        QStringLiteral("port trace:/dev/full, LE PORT REFUSE LES ORDRES (No space left on device)")));
    // A device gone refuses every order for that one reason.
    state.port = QStringLiteral("serial:/dev/ttyUSB0,9600");
    state.portFault = QStringLiteral("the device went away");
    // With the device lost, the title reads "PORT PERDU" with the lost reason, though a fault text
    // is set too.
    state.portLost = QStringLiteral("/dev/ttyUSB0: Input/output error");
    EXPECT_TRUE(stationTitle(state).contains(
        QStringLiteral("port serial:/dev/ttyUSB0,9600, PORT PERDU (/dev/ttyUSB0: Input/output error) — ")))
        << stationTitle(state).toStdString();
}

TEST(StationTitle, AClientSeesItsLinkAndAServerItsDriver)
{
    StationTitleState client = withOrder(CodeComputer, {OrderSource::Button, "Client", {}, {}});
    // The latency of 2.44 is written to one decimal with a comma, as "2,4 ms".
    client.link = StationTitleState::Link{QStringLiteral("10.0.0.1:6711"), CodeLeft, 2.44, {}, false, false};
    EXPECT_TRUE(stationTitle(client).contains(QString::fromUtf8(" — serveur 10.0.0.1:6711 : à gauche, 2,4 ms — ")));
    // Failing for 3 s with a stop owed: the latency gives way to the lost link's age and the
    // untransmitted stop.
    client.link->failingSince = now - 3s;
    client.link->stopOwed = true;
    EXPECT_TRUE(stationTitle(client).contains(
        QString::fromUtf8("serveur 10.0.0.1:6711 : à gauche, LIAISON PERDUE depuis 3 s, ARRÊT NON TRANSMIS")));
    // With the failure cleared, a peer that does not acknowledge still gets its own warning.
    client.link->failingSince.reset();
    client.link->notAcknowledging = true;
    EXPECT_TRUE(stationTitle(client).contains(QString::fromUtf8("N'ACCUSE PAS RÉCEPTION")));

    StationTitleState server = withOrder(CodeLeft, {OrderSource::Relayed, {}, "10.0.0.2", "Tarvel_"});
    server.serving = true;
    // The driver was last heard 2 s before now, read as "entendu il y a 2 s".
    server.driver = StationTitleState::Driver{QStringLiteral("Tarvel_"), QStringLiteral("10.0.0.2"), now - 2s};
    EXPECT_TRUE(
        stationTitle(server).contains(QString::fromUtf8(" — client Tarvel_ (10.0.0.2), entendu il y a 2 s — ")));
    // A locked server says its moves are refused and names Ctrl+R to resume.
    server.locked = true;
    EXPECT_TRUE(stationTitle(server).contains(
        QString::fromUtf8("VERROUILLÉ : ses mouvements sont refusés (Ctrl+R pour reprendre)")));
}

} // namespace
