#include "net/DescriptorLimit.h"

#include <algorithm>

#include <dirent.h>
#include <sys/resource.h>

namespace {

// Each served connection also has a thread of its own: past a few thousand,
// threads cost more than a station on a local network will ever need.
constexpr long mostServedAtOnce = 4096;

// Descriptors never given to served connections: the window's X connections,
// Qt's and GLib's wake-up descriptors for the threads they start, message
// boxes, name lookups, the station's own sends, the port. Half of what is
// left when the limit is low, so that a small limit still serves a few.
constexpr long mostKeptInReserve = 64;

long openDescriptors()
{
    long count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        while (::readdir(dir))
            ++count;
        ::closedir(dir);
        count -= 3; // ".", ".." and the directory's own descriptor
    }
    return count;
}

long softLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return mostServedAtOnce + mostKeptInReserve + openDescriptors();
    return long(limit.rlim_cur);
}

} // namespace

void raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit); // the old limit stays if refused; the cap follows it
}

int servedConnectionCap()
{
    const long free = std::max(0L, softLimit() - openDescriptors());
    const long reserve = std::min(mostKeptInReserve, free / 2);
    return int(std::min(mostServedAtOnce, free - reserve));
}
