#pragma once

#include <QString>

// A received text made fit for one terminal line: every character that does
// not print (control bytes, DEL, the C1 range, soft hyphen) becomes \xNN of
// its Windows-1252 byte, and a backslash becomes \\ so that the escape reads
// back unambiguously. Everything else is left as it is.
QString escapedText(const QString &text);
