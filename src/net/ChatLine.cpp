#include "net/ChatLine.h"

#include <algorithm>

namespace {

// The abbreviations of the control characters, as their control pictures
// (U+2400 on) draw them; the window's face has no glyphs for the pictures.
// clang-format off
constexpr const char *controlNames[0x20] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",
};
// clang-format on

bool isControl(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); }

QString controlName(char16_t control)
{
    if (control < 0x20)
        return QLatin1String(controlNames[control]);
    if (control == 0x7F)
        return QStringLiteral("DEL");
    return QLatin1Char('x') + QString::number(control, 16).toUpper();
}

// Between single guillemets, which every face that draws Windows-1252 has.
QString visibleForm(char16_t control) { return QChar(u'\u2039') + controlName(control) + QChar(u'\u203A'); }

// C0 and C1 controls and DEL; C1 are the bytes Windows-1252 leaves unused.
QString visibleText(const QString &text)
{
    if (std::none_of(text.begin(), text.end(), isControl))
        return text;
    QString shown;
    for (const QChar c : text)
        shown += isControl(c) ? visibleForm(c.unicode()) : QString(c);
    return shown;
}

} // namespace

QString chatLine(const QString &from, const QString &text)
{
    return visibleText(from) + QStringLiteral(" :: ") + visibleText(text);
}
