#pragma once

#include <QString>

// The caption of every error box: the program file's name without folder
// and extension, every character after the first in lower case.
QString applicationTitle(const QString &programPath);

// The error's message, with a full stop added when its last character
// sorts after "." as a Windows-1252 byte.
QString errorBoxText(const QString &message);
