#pragma once

#include <QString>

#include <exception>

// The caption of every error box: the program file's name without folder
// and extension, every character after the first in lower case.
QString applicationTitle(const QString &programPath);

// The error's message, with a full stop added when its last character
// sorts after "." as a Windows-1252 byte.
QString errorBoxText(const QString &message);

// The standard error box: modal, with the error icon, captioned with the
// application's title.
void showErrorBox(const QString &message);

// Runs one of the station's event handlers. An error it raises ends it here,
// before it could unwind through Qt's own event code (which is not built to
// be unwound), and the standard error box shows it; then the program goes on.
template <typename Handler>
void runHandler(Handler &&handler)
{
    try {
        handler();
    } catch (const std::exception &error) {
        showErrorBox(QString::fromUtf8(error.what()));
    }
}
