/*
 * Wraps every event dispatch so that an escaping exception is shown in an error box instead of
 * ending the program.
 */
#include "app/TApplication.h"

#include "Unit1/ErrorBox.h"

#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        showErrorBox(QString::fromUtf8(error.what()));
    } catch (...) {
        showErrorBox(QStringLiteral("Erreur inconnue"));
    }
    // Returning true reports the failed event as handled.
    return true;
}
