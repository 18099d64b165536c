#include "net/ListenAddress.h"

#include "posix/FdHandle.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>

// A socket bound to the address at a port of the system's choice, closed at
// once: the station's own port may be taken by another copy, which is no
// reason not to start (its title says so).
std::optional<std::string> whyCannotListenOn(in_addr_t address)
{
    const FdHandle probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = address;
    if (probe.isOpen() && ::bind(probe.get(), reinterpret_cast<const sockaddr *>(&local), sizeof local) == 0)
        return std::nullopt;
    if (errno == EADDRNOTAVAIL)
        return "it is not an address of this machine";
    return std::strerror(errno);
}
