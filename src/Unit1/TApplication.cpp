/*
 * Wraps Qt's event dispatch so that an exception thrown by any handler becomes a modal error box,
 * captioned with the application's title.
 */
#include "TApplication.h"

#include "ErrorBox.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowException(QStringLiteral("Erreur inconnue"));
    }
    // After the box is closed, the failed event counts as handled.
    return true;
}

QString TApplication::Title() const { return applicationTitle(applicationFilePath()); }

void TApplication::ShowException(const QString &message)
{
    // The box is parented to the active window so that it shows over it. exec blocks until the
    // operator presses Ok.
    QMessageBox box(QMessageBox::Critical, Title(), errorBoxText(message), QMessageBox::Ok,
                    activeWindow());
    box.exec();
}
