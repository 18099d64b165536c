#include "net/Windows1252.h"

#include <QHash>
#include <QTextCodec>

#include <array>

namespace {

// Qt's codec knows the character set, but its encoder drops the characters
// Unicode calls ignorable (direction marks, zero-width spaces) instead of
// replacing them: the codec is asked once for each byte's character, and
// both directions use that table.
struct Windows1252Table {
    std::array<char16_t, 256> characterOf{};
    QHash<char16_t, char> byteOf;
};

const Windows1252Table &table()
{
    static const Windows1252Table built = [] {
        QTextCodec *const codec = QTextCodec::codecForName("windows-1252");
        Windows1252Table t;
        for (int byte = 0; byte < 256; ++byte) {
            // every byte decodes to one character of the Basic Multilingual Plane
            const char16_t c = codec->toUnicode(QByteArray(1, char(byte))).at(0).unicode();
            t.characterOf[byte] = c;
            t.byteOf.insert(c, char(byte));
        }
        return t;
    }();
    return built;
}

} // namespace

QByteArray toWindows1252(const QString &text)
{
    const Windows1252Table &t = table();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // a character beyond the Basic Multilingual Plane is one "?", not two
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append(t.byteOf.value(c.unicode(), '?'));
    }
    return bytes;
}

QString fromWindows1252(const QByteArray &bytes)
{
    const Windows1252Table &t = table();
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = QChar(t.characterOf[uchar(bytes.at(i))]);
    return text;
}

QString asSentInWindows1252(const QString &text) { return fromWindows1252(toWindows1252(text)); }
