#pragma once

#include <QString>

// The sender name a station starts with, until the operator types another.
inline constexpr char stationNickname[] = "Tarvel_";

// A memo line: sender, " :: ", text. Received bytes may hold control
// characters; each shows as its abbreviation between single guillemets
// ("\u2039LF\u203A"), so that a message always stays one plain line of the memo.
QString chatLine(const QString &from, const QString &text);
