// How often a peer's refused orders make a line: a peer's first, then one
// every 5 seconds at most while they go on, each peer on its own; and a
// flood from many peers that cannot grow what is remembered.
#include "net/RefusalLog.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

using namespace std::chrono_literals;

const RefusalLog::Clock::time_point start{};

struct Refusal {
    std::chrono::milliseconds at;
    in_addr_t peer;
    bool said;
};

const in_addr_t peerA = htonl(0x0a000001); // 10.0.0.1
const in_addr_t peerB = htonl(0x0a000002);

// clang-format off
const Refusal refusals[] = {
    {0ms,     peerA, true},  // a peer's first refusal
    {10ms,    peerA, false},
    {4999ms,  peerA, false},
    {5000ms,  peerA, true},  // five seconds after its last line
    {5001ms,  peerB, true},  // another peer has lines of its own
    {5002ms,  peerB, false},
    {9999ms,  peerA, false},
    {10000ms, peerA, true},
    {10001ms, peerB, true},
    {60000ms, peerA, true},  // after a quiet minute
    {60001ms, peerA, false},
};
// clang-format on

TEST(RefusalLog, SaysAPeersFirstRefusalThenAtMostOneEveryFiveSeconds)
{
    RefusalLog log;
    for (const Refusal &refusal : refusals) {
        SCOPED_TRACE(testing::Message() << refusal.at.count() << " ms, peer " << ntohl(refusal.peer));
        EXPECT_EQ(log.shouldSay(refusal.peer, start + refusal.at), refusal.said);
    }
}

TEST(RefusalLog, AFloodFromOnePeerMakesOneLineEveryFiveSeconds)
{
    RefusalLog log;
    int lines = 0;
    for (auto at = 0ms; at < 12000ms; at += 20ms)
        lines += log.shouldSay(peerA, start + at);
    EXPECT_EQ(lines, 3); // at 0, 5 and 10 s
}

TEST(RefusalLog, AFloodFromManyPeersIsBoundedAndForgottenOnceItsLinesAreOld)
{
    RefusalLog log;
    const auto peer = [](std::uint32_t n) { return htonl(0x0b000000 + n); };
    constexpr std::uint32_t floodPeers = 10'000;
    std::uint32_t lines = 0;
    for (std::uint32_t n = 0; n < floodPeers; ++n)
        lines += log.shouldSay(peer(n), start + std::chrono::microseconds(n));
    EXPECT_EQ(lines, RefusalLog::peersKept);
    // A peer said during the flood stays silenced; a newcomer waits for room.
    EXPECT_FALSE(log.shouldSay(peer(0), start + 1s));
    EXPECT_FALSE(log.shouldSay(peer(floodPeers), start + 1s));
    // Five seconds on, the flood's lines are old: room for everyone again.
    EXPECT_TRUE(log.shouldSay(peer(floodPeers), start + 5s + 10ms));
    EXPECT_TRUE(log.shouldSay(peer(0), start + 5s + 10ms));
    EXPECT_TRUE(log.shouldSay(peerA, start + 5s + 10ms));
}

} // namespace
