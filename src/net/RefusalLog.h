#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include <netinet/in.h>

// Whether an order refused from a peer is worth a line for the operator: a
// peer's first refusal, then at most one every `lineEvery` while its
// refusals go on, so that no peer can flood the memo or standard error.
// Its memory is bounded: a peer is forgotten once its line is `lineEvery`
// old, and at most `peersKept` are remembered; a flood from more peers than
// that within `lineEvery` gets no line for the newest until room frees.
class RefusalLog {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds lineEvery{5};
    static constexpr std::size_t peersKept = 256;

    // `peer` in network byte order, as sockaddr_in keeps it.
    bool shouldSay(in_addr_t peer, Clock::time_point now);

private:
    struct Said {
        in_addr_t peer;
        Clock::time_point at;
    };

    std::vector<Said> said_;
};
