/*
 * Composes the window title, in French, from one StationTitleState snapshot. The parts are joined
 * by a dash: the held order and its cause, the client link, the served client, the port, then any
 * journal or listen fault, and the station's name last. Each part has its own helper, and faults
 * are written in capitals. Ages are measured from the state's now, so the same state always gives
 * the same title.
 */
#include "Unit1/StationTitle.h"

#include "base/CommandCodes.h"

#include <QStringList>

namespace {

using Clock = StationTitleState::Clock;

const QString separator = QStringLiteral(" — ");

QString utf8(const std::string &text) { return QString::fromStdString(text); }

// Whole seconds: a title that changed at every frame would cost the window
// manager a redraw each time, and a screen reader a new line.
QString age(Clock::duration elapsed)
{
    // The seconds are truncated, not rounded: 59.9 s reads "59 s" and 125 s reads "2 min 5 s".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
}

QString safeStopCase(const std::string &detail)
{
    // The three known safe-stop details get French words. Any other detail is shown exactly as it
    // came.
    if (detail == "focus-lost")
        return QString::fromUtf8("fenêtre en arrière-plan");
    if (detail == "window-closed")
        return QString::fromUtf8("fenêtre fermée");
    if (detail == "steering-left")
        return QString::fromUtf8("commande abandonnée");
    return utf8(detail);
}

QString sourceText(const OrderCause &cause)
{
    // Each source gives a short phrase. A button adds its detail, and a relayed order gives the
    // client's nickname with its peer in brackets.
    switch (cause.source) {
    case OrderSource::Activation:
        return QStringLiteral("activation");
    case OrderSource::Button:
        return QStringLiteral("bouton %1").arg(utf8(cause.detail));
    case OrderSource::Keyboard:
        return QStringLiteral("clavier");
    case OrderSource::Joystick:
        return QStringLiteral("manette");
    case OrderSource::Tick:
        return QString::fromUtf8("rien de tenu");
    case OrderSource::Relayed:
        return QStringLiteral("%1 (%2)").arg(utf8(cause.nickname), utf8(cause.peer));
    case OrderSource::SafeStop:
        return QString::fromUtf8("arrêt de sûreté, %1").arg(safeStopCase(cause.detail));
    case OrderSource::LinkWatchdog:
        return QStringLiteral("liaison perdue");
    case OrderSource::StationHung:
        return QString::fromUtf8("station figée");
    case OrderSource::StopGuard:
        return QStringLiteral("garde");
    case OrderSource::EmergencyStop:
        return QString::fromUtf8("arrêt d'urgence");
    case OrderSource::Repeat:
        return QStringLiteral("répétition");
    case OrderSource::PortRestored:
        return QString::fromUtf8("port retrouvé");
    }
    // This is reached only for a value outside the enum, and the cause then reads empty.
    return {};
}

QString orderPart(const StationTitleState &state)
{
    if (!state.order)
        return QStringLiteral("aucun ordre");
    const LatchedOrder &order = *state.order;
    QString part = QString::fromUtf8(commandWord(order.code)) + QStringLiteral(", ") + sourceText(order.cause);
    // Only a move shows how long it has been held. A stop shows just its word and its cause.
    if (isMovingCode(order.code))
        part += QStringLiteral(", depuis ") + age(state.now - order.since);
    return part;
}

QString roundTrip(double ms)
{
    // Below 10 ms the value keeps one decimal with a French comma, so 4.56 reads "4,6 ms". From 10
    // ms up it is rounded to whole milliseconds, so 12.6 reads "13 ms".
    return ms < 10 ? QStringLiteral("%1 ms").arg(ms, 0, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))
                   : QStringLiteral("%1 ms").arg(qRound(ms));
}

QString linkPart(const StationTitleState::Link &link, Clock::time_point now)
{
    QString part = QStringLiteral("serveur %1").arg(link.server);
    // A lastRelayed of 0 means nothing has been relayed yet, so no word is added.
    if (link.lastRelayed)
        part += QStringLiteral(" : ") + QString::fromUtf8(commandWord(link.lastRelayed));
    // Only one link state is shown, in this priority: a failure with its age, then no
    // acknowledgement, then the round trip. An owed stop is added whatever that state is.
    if (link.failingSince)
        part += QStringLiteral(", LIAISON PERDUE depuis ") + age(now - *link.failingSince);
    else if (link.notAcknowledging)
        part += QString::fromUtf8(", N'ACCUSE PAS RÉCEPTION");
    else if (link.roundTripMs)
        part += QStringLiteral(", ") + roundTrip(*link.roundTripMs);
    if (link.stopOwed)
        part += QString::fromUtf8(", ARRÊT NON TRANSMIS");
    return part;
}

QString serverPart(const StationTitleState &state)
{
    // With no client yet, the part says it is waiting. Otherwise it gives the client's nickname,
    // its address and the age of its last message.
    QString part =
        state.driver ? QString::fromUtf8("client %1 (%2), entendu il y a %3")
                           .arg(state.driver->nickname, state.driver->address, age(state.now - state.driver->lastHeard))
                     : QStringLiteral("en attente d'un client");
    if (state.locked)
        part += QString::fromUtf8(", VERROUILLÉ : ses mouvements sont refusés (%1 pour reprendre)")
                    .arg(QLatin1String(unlockKeyName));
    return part;
}

QString portPart(const StationTitleState &state)
{
    // The description "none" reads "aucun port", with the note in brackets when there is one. Any
    // other description is shown after "port".
    QString part = state.port == QLatin1String("none")
                       ? QStringLiteral("aucun port")
                             + (state.portNote.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(state.portNote))
                       : QStringLiteral("port %1").arg(state.port);
    // Only one of the two port faults is shown, and the loss takes priority.
    if (!state.portLost.isEmpty()) // it refuses every order, for that one reason
        part += QStringLiteral(", PORT PERDU (%1)").arg(state.portLost);
    else if (!state.portFault.isEmpty())
        part += QStringLiteral(", LE PORT REFUSE LES ORDRES (%1)").arg(state.portFault);
    return part;
}

} // namespace

QString stationTitle(const StationTitleState &state)
{
    QStringList parts{orderPart(state)};
    if (state.link)
        parts << linkPart(*state.link, state.now);
    // The server part is also shown when the station is locked but not serving, so the lock and
    // its unlock key stay visible.
    if (state.serving || state.locked)
        parts << serverPart(state);
    parts << portPart(state);
    if (!state.journalFault.isEmpty())
        parts << QStringLiteral("JOURNAL EN PANNE (%1)").arg(state.journalFault);
    if (!state.listenFault.isEmpty())
        parts << state.listenFault;
    // The station's name goes last, where a window manager that cuts a long title loses it first.
    parts << QStringLiteral("Station de commande de la base");
    return parts.join(separator);
}
