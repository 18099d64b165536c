// Whose orders a serving station acts on: the allow list's texts, what each
// allows, and the errors that name a bad item.
#include "net/AllowList.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

// Gives the address in the network byte order that allows() takes; a malformed test address fails
// the expectation instead of aborting the test.
in_addr_t ipv4(const char *text)
{
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return address.s_addr;
}

struct AllowCase {
    QStringList texts;
    std::vector<const char *> allowed;
    std::vector<const char *> refused;
};

// clang-format off
const AllowCase allowCases[] = {
    {{},                          {"0.0.0.0", "10.0.0.1", "255.255.255.255"}, {}},
    {{"192.168.1.20"},            {"192.168.1.20"},                       {"192.168.1.19", "192.168.1.21", "20.1.168.192"}},
    {{"192.168.1.20/32"},         {"192.168.1.20"},                       {"192.168.1.21"}},
    {{"10.0.0.0/8"},              {"10.0.0.0", "10.255.255.255"},         {"9.255.255.255", "11.0.0.0"}},
    {{"172.16.0.0/12"},           {"172.16.0.0", "172.31.255.255"},       {"172.15.255.255", "172.32.0.0"}},
    {{"192.168.1.128/25"},        {"192.168.1.128", "192.168.1.255"},     {"192.168.1.127", "192.168.2.128"}},
    {{"10.0.0.2/31"},             {"10.0.0.2", "10.0.0.3"},               {"10.0.0.1", "10.0.0.4"}},
    {{"128.0.0.0/1"},             {"128.0.0.0", "255.255.255.255"},       {"0.0.0.0", "127.255.255.255"}},
    {{"0.0.0.0/0"},               {"0.0.0.0", "127.0.0.1", "255.255.255.255"}, {}},
    {{" 10.0.0.1 , 10.0.0.7"},    {"10.0.0.1", "10.0.0.7"},               {"10.0.0.2"}},
    {{"10.0.0.1", "192.168.0.0/16,127.0.0.3"}, {"10.0.0.1", "192.168.77.1", "127.0.0.3"}, {"10.0.0.2", "127.0.0.1"}},
};
// clang-format on

TEST(AllowList, AllowsItsAddressesAndNetworksUpToTheirEdgesAndNothingElse)
{
    for (const AllowCase &c : allowCases) {
        SCOPED_TRACE(c.texts.join(QStringLiteral(" | ")).toStdString());
        const ParsedAllowList parsed = AllowList::parse(c.texts);
        // A case that fails to parse stops the test here, because the checks below would
        // dereference an empty list.
        ASSERT_TRUE(parsed.list) << parsed.error.toStdString();
        for (const char *address : c.allowed)
            EXPECT_TRUE(parsed.list->allows(ipv4(address))) << address;
        for (const char *address : c.refused)
            EXPECT_FALSE(parsed.list->allows(ipv4(address))) << address;
    }
}

// The error names the whole item in quotes, then the part that is wrong and why.
struct BadCase {
    QStringList texts;
    QString error;
};

// The address part is the text before the first slash, so "/8" shows an empty address.
QString notAnAddress(const QString &item, const QString &address)
{
    return QStringLiteral("'%1': '%2' is not an IPv4 address (four numbers 0 to 255, as 192.168.1.20; no host names)")
        .arg(item, address);
}

// The prefix part is everything after the first slash. It must be plain ASCII digits from 0 to 32,
// so "+8", " 8", "8/8" and an Arabic-Indic eight are all refused.
QString notALength(const QString &item, const QString &bits)
{
    return QStringLiteral("'%1': '%2' is not a prefix length (0 to 32)").arg(item, bits);
}

// Comes from an empty text and from a doubled or trailing comma.
const QString emptyItem = QStringLiteral("'': an empty item (give an address or a network)");
const QString arabicEight = QString::fromUtf8("\u0668"); // a digit to Unicode, not to an address

// clang-format off
const BadCase badCases[] = {
    {{"10.0.0.300/8"},       notAnAddress("10.0.0.300/8", "10.0.0.300")},
    {{"localhost"},          notAnAddress("localhost", "localhost")},
    {{"10.1"},               notAnAddress("10.1", "10.1")},
    {{"010.0.0.1"},          notAnAddress("010.0.0.1", "010.0.0.1")},
    {{"10.0.0.1.2"},         notAnAddress("10.0.0.1.2", "10.0.0.1.2")},
    {{"::1"},                notAnAddress("::1", "::1")},
    {{"/8"},                 notAnAddress("/8", "")},
    {{"10.0.0.0/33"},        notALength("10.0.0.0/33", "33")},
    {{"10.0.0.0/"},          notALength("10.0.0.0/", "")},
    {{"10.0.0.0/+8"},        notALength("10.0.0.0/+8", "+8")},
    {{"10.0.0.0/ 8"},        notALength("10.0.0.0/ 8", " 8")},
    {{"10.0.0.0/8/8"},       notALength("10.0.0.0/8/8", "8/8")},
    {{"10.0.0.0/" + arabicEight}, notALength("10.0.0.0/" + arabicEight, arabicEight)},
    {{"10.0.0.5/8"},         "'10.0.0.5/8': host bits set under /8 (the network is 10.0.0.0/8)"},
    {{"0.0.0.1/0"},          "'0.0.0.1/0': host bits set under /0 (the network is 0.0.0.0/0)"},
    {{""},                   emptyItem},
    {{"10.0.0.1,,10.0.0.2"}, emptyItem},
    {{"10.0.0.1,"},          emptyItem},
    {{"10.0.0.1", "nope"},   notAnAddress("nope", "nope")},
};
// clang-format on

TEST(AllowList, ABadItemIsNamedWithWhyAndNoListIsMade)
{
    // A bad item anywhere yields no list at all, even when other items are valid, as in the last
    // case.
    for (const BadCase &c : badCases) {
        SCOPED_TRACE(c.texts.join(QStringLiteral(" | ")).toStdString());
        const ParsedAllowList parsed = AllowList::parse(c.texts);
        EXPECT_FALSE(parsed.list);
        EXPECT_EQ(parsed.error.toStdString(), c.error.toStdString());
    }
}

} // namespace
