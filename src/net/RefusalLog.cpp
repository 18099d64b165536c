#include "net/RefusalLog.h"

#include <algorithm>

// A few hundred entries at most, scanned only for refused orders: a plain
// vector beats a map's allocations at that size.
bool RefusalLog::shouldSay(in_addr_t peer, Clock::time_point now)
{
    std::erase_if(said_, [now](const Said &said) { return now - said.at >= lineEvery; });
    const bool saidLately =
        std::any_of(said_.begin(), said_.end(), [peer](const Said &said) { return said.peer == peer; });
    if (saidLately || said_.size() >= peersKept)
        return false;
    said_.push_back({peer, now});
    return true;
}
