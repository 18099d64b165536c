#include "Unit1/ErrorBox.h"

#include "net/Windows1252.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

QString applicationTitle(const QString &programPath)
{
    const QString name = QFileInfo(programPath).completeBaseName();
    return name.left(1) + name.mid(1).toLower();
}

QString errorBoxText(const QString &message)
{
    if (message.isEmpty())
        return message;
    // The stop rule compares bytes of the system's single-byte character set;
    // a character it cannot hold is written there as "?".
    const QByteArray last = toWindows1252(message.right(1));
    if (!last.isEmpty() && static_cast<unsigned char>(last.back()) > '.')
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(QCoreApplication::applicationFilePath()),
                    errorBoxText(message), QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
