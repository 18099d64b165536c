/*
 * Builds the French sentences a screen reader hears: the order the base holds, then the keys that
 * stop the base and that lift a lock or a held emergency stop.
 */
#include "Unit1/StationSpeech.h"

#include "base/CommandCodes.h"

namespace {

constexpr char stopKeyName[] = "Échap";

QString orderSpeech(const StationTitleState &state)
{
    if (!state.order)
        return QStringLiteral("Aucun ordre.");
    // Reads as the order's word followed by its number. Code 7, for example, gives "Ordre de la
    // base : à gauche (7)."
    return QStringLiteral("Ordre de la base : %1 (%2).")
        .arg(QString::fromUtf8(commandWord(state.order->code)))
        .arg(state.order->code);
}

} // namespace

QString stopKeysSpeech(const StationTitleState &state)
{
    QString speech = QString::fromUtf8("%1 arrête la base.").arg(QString::fromUtf8(stopKeyName));
    // The lock and the latched stop each add their own sentence, and both sentences name the same
    // unlock key.
    if (state.locked)
        speech += QString::fromUtf8(" %1 lève le verrou des mouvements du client.").arg(QLatin1String(unlockKeyName));
    if (state.stopLatched)
        speech += QString::fromUtf8(" Arrêt d'urgence tenu : %1 le lève.").arg(QLatin1String(unlockKeyName));
    return speech;
}

QString viewDescription(const QString &title, const StationTitleState &state)
{
    return title + QStringLiteral(". ") + stopKeysSpeech(state);
}

QString statusSpeech(const StationTitleState &state)
{
    return orderSpeech(state) + QLatin1Char(' ') + stopKeysSpeech(state);
}
