#include "Windows1252.h"

#include <QTextCodec>

namespace {

QTextCodec &codec()
{
    static QTextCodec *const windows1252 = QTextCodec::codecForName("windows-1252");
    return *windows1252;
}

} // namespace

QByteArray toWindows1252(const QString &text) { return codec().fromUnicode(text); }

QString fromWindows1252(const QByteArray &bytes) { return codec().toUnicode(bytes); }
