/*
 * Checks socketErrorText, which gives "number:description" for fifty Winsock error numbers and a
 * French unknown-number text otherwise. It also checks how winsockNumberForErrno and socketError
 * map POSIX errno values onto those numbers.
 */
#include "net/ESockError.h"

#include <QList>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

struct Described {
    int number;
    const char *text;
};

// The descriptions other copies show word for word.
constexpr Described given[] = {
    {10037, "Operation already in progress"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection or reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10064, "Host is down"},
    {10065, "No route to Host"},
};

TEST(SocketErrorText, GivenDescriptionsAreExactWithNumberColonAndNoSpace)
{
    for (const auto &d : given)
        EXPECT_EQ(socketErrorText(d.number), QString::number(d.number) + ':' + d.text);
}

// Fifty is six single numbers, 37 in 10035 to 10071 and seven more; the assertion guards the count
// itself.
TEST(SocketErrorText, FiftyNumbersAreDescribedAndOthersAreUnknown)
{
    QList<int> described;
    for (int number : {10004, 10009, 10013, 10014, 10022, 10024})
        described << number;
    for (int number = 10035; number <= 10071; ++number)
        described << number;
    for (int number : {10091, 10092, 10093, 11001, 11002, 11003, 11004})
        described << number;
    ASSERT_EQ(described.size(), 50);
    for (int number : described) {
        const QString text = socketErrorText(number);
        EXPECT_TRUE(text.startsWith(QString::number(number) + ':')) << text.toStdString();
        // More than seven characters means a description beyond the five-digit number and colon.
        EXPECT_GT(text.size(), 7) << number;
    }
    // Zero and numbers just past the ends of each described range.
    for (int number : {0, 10000, 10001, 10072, 10090, 10094, 11000, 11005, 12345})
        EXPECT_EQ(socketErrorText(number), QStringLiteral("N° d'erreur inconnu ") + QString::number(number));
}

TEST(SocketErrorText, ErrnoMapsOntoWinsockNumbers)
{
    const std::pair<int, int> cases[] = {
        {ECONNRESET, 10054},   {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},  {EALREADY, 10037},
        {EINPROGRESS, 10036},  {EAGAIN, 10035},       {EADDRINUSE, 10048}, {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10065}, {EPIPE, 10058},        {EMFILE, 10024},     {EINTR, 10004},
    };
    for (const auto &[errnoValue, winsock] : cases)
        EXPECT_EQ(winsockNumberForErrno(errnoValue), winsock) << errnoValue;
    EXPECT_STREQ(socketError(ECONNRESET).what(), "10054:Connection reset by peer");
    // ENOEXEC has no Winsock counterpart, so its own number, 8 here, is reported as unknown.
    EXPECT_STREQ(socketError(ENOEXEC).what(), "N° d'erreur inconnu 8");
}

} // namespace
