#include "msg/EscapedText.h"

#include <gtest/gtest.h>

namespace {

TEST(EscapedText, UnprintableBytesBecomeHexEscapesAndBackslashDoubles)
{
    const struct {
        QString text;
        QString line;
    } cases[] = {
        {QString::fromUtf8("déjà vu, 5 € — «ok»"), QString::fromUtf8("déjà vu, 5 € — «ok»")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("a\nb\r\tc"), QStringLiteral("a\\x0Ab\\x0D\\x09c")},
        {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("\\x00x")},
        {QStringLiteral("\x1b[31mred"), QStringLiteral("\\x1B[31mred")},
        {QStringLiteral("del\x7f"), QStringLiteral("del\\x7F")},
        {QString(QChar(0xAD)), QStringLiteral("\\xAD")}, // soft hyphen: invisible on a terminal
        // An escape typed as text must not read back as the byte it names.
        {QStringLiteral("\\x01 and \\"), QStringLiteral("\\\\x01 and \\\\")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapedText(c.text), c.line) << c.text.toStdString();
}

} // namespace
