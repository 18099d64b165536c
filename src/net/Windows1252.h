#pragma once

#include <QByteArray>
#include <QString>

// Texts travel as Windows-1252 bytes; inside the window they are QString.
// A character that Windows-1252 cannot hold becomes "?".
QByteArray toWindows1252(const QString &text);
QString fromWindows1252(const QByteArray &bytes);

// The text as it travels: what a peer receives of it.
QString asSentInWindows1252(const QString &text);
