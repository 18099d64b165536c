#pragma once

#include "Unit1/StationTitle.h"

#include <QString>

// What a screen reader is told beside the title: how to stop the base and,
// while the client's moves are locked out, how to lift the lock. The title
// says what the station does, these how to act on it.
QString stopKeysSpeech(const StationTitleState &state);

// The view's description: the title, then the keys.
QString viewDescription(const QString &title, const StationTitleState &state);

// The window's description, a status that changes only with the order the
// port holds or the lock, so that its change is news worth announcing
// wherever the focus is: "Ordre de la base : à gauche (7). Échap arrête la base."
QString statusSpeech(const StationTitleState &state);
