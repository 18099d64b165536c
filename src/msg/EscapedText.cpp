/*
 * Escapes text for one terminal line: backslashes are doubled, printable characters are kept, and
 * each other character becomes one \xNN per byte of its Windows-1252 encoding.
 */
#include "msg/EscapedText.h"

#include "net/Windows1252.h"

namespace {

QString hexEscapes(QChar c)
{
    QString escapes;
    for (const char byte : toWindows1252(QString(c)))
        escapes += QString::asprintf("\\x%02X", unsigned(uchar(byte)));
    return escapes;
}

} // namespace

QString escapedText(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            line += QLatin1String("\\\\");
        else if (c.isPrint())
            line += c;
        else
            line += hexEscapes(c);
    }
    return line;
}
