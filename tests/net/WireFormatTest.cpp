/*
 * Tests the wire helpers and the Windows-1252 conversion. Count fields are four characters read as
 * a decimal count, and counted fields prefix their bytes with such a count padded with zeros.
 * checkFramable rejects a name or a text longer than 9999 bytes with an ESockError whose message
 * is in French. The Windows-1252 tests check that all 256 byte values survive a round trip, and
 * that any character outside the code page turns into a single '?'.
 */
#include "net/WireFormat.h"
#include "net/ESockError.h"
#include "net/Windows1252.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct CountCase {
    const char *field;
    std::optional<int> count;
};

TEST(WireFormat, CountFieldsReadAsDecimalIntegersOnly)
{
    // A leading minus gives zero rather than no value. A space, a '+', a hex prefix or a second
    // minus anywhere gives no value.
    const CountCase cases[] = {
        {"0003", 3},
        {"9999", 9999},
        {"0000", 0},
        {"-001", 0},
        {"-000", 0},
        {"-999", 0},
        {"    ", std::nullopt},
        {"00.1", std::nullopt},
        {"+001", std::nullopt},
        {" 012", std::nullopt},
        {"012 ", std::nullopt},
        {"0x10", std::nullopt},
        {"--01", std::nullopt},
        {"1-00", std::nullopt},
        {"abcd", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wire::parseCount(c.field), c.count) << '"' << c.field << '"';
    // The explicit length keeps all four NUL bytes. Built from the literal alone, the array would
    // stop at the first NUL and be empty.
    EXPECT_EQ(wire::parseCount(QByteArray("\0\0\0\0", 4)), std::nullopt);
}

TEST(WireFormat, CountedFieldIsFourDigitsWithLeadingZerosThenTheBytes)
{
    EXPECT_EQ(wire::countedField(""), "0000");
    EXPECT_EQ(wire::countedField("ABC"), "0003ABC");
    const QByteArray longest(9999, 'x');
    EXPECT_EQ(wire::countedField(longest), "9999" + longest);
    // The reply is "OK" padded with spaces to 16 bytes in all.
    EXPECT_EQ(QByteArray(wire::reply), "OK" + QByteArray(14, ' '));
}

// Turns a throw into its message, and returns an empty string when the check passes, so each case
// compares one string.
std::string framingError(const QByteArray &name, const QByteArray &text)
{
    try {
        wire::checkFramable(name, text);
    } catch (const ESockError &error) {
        return error.what();
    }
    return {};
}

TEST(WireFormat, TenThousandBytesCannotBeFramedAndSaySo)
{
    const QByteArray longest(9999, 'x');
    const QByteArray tooLong(10000, 'x');
    EXPECT_EQ(framingError(longest, longest), "");
    EXPECT_EQ(framingError(tooLong, ""), "Nom trop long : 10000 octets (9999 au plus)");
    EXPECT_EQ(framingError("", tooLong), "Message trop long : 10000 octets (9999 au plus)");
}

TEST(Windows1252, EveryByteValueRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString decoded = fromWindows1252(all);
    // One QChar per byte, so no byte was dropped or merged.
    EXPECT_EQ(decoded.size(), 256);
    EXPECT_EQ(toWindows1252(decoded), all);
    // The five bytes Windows-1252 leaves undefined come back as the C1 controls.
    for (const int undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(decoded.at(undefined).unicode(), undefined);
}

TEST(Windows1252, FrenchTextBecomesOneBytePerCharacterAndTheRestBecomesQuestionMarks)
{
    EXPECT_EQ(toWindows1252(QStringLiteral("Déjà € œ")), QByteArray("D\xE9j\xE0 \x80 \x9C"));
    EXPECT_EQ(toWindows1252(QStringLiteral("a\u4E2D\U0001F600b")), "a??b");
    EXPECT_EQ(fromWindows1252("\x80\x9C\xE9"), QStringLiteral("€œé"));
}

TEST(Windows1252, EveryCharacterItCannotHoldBecomesOneQuestionMark)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("a\u200Fb\u200Ec"), "a?b?c"},         // direction marks
        {QStringLiteral("\u202Eabc\u202C"), "?abc?"},         // bidirectional overrides
        {QStringLiteral("a\u2028b\u2029c"), "a?b?c"},         // line and paragraph separators
        {QStringLiteral("\uFEFFa\u200Bb"), "?a?b"},           // byte order mark, zero-width space
        {QString(QChar(0xD83D)) + QStringLiteral("x"), "?x"}, // a lone surrogate
    };
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(toWindows1252(text), bytes) << text.toStdString();
}

} // namespace
