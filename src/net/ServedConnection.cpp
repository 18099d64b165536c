#include "net/ServedConnection.h"

#include "net/Ipv4Address.h"

ServedConnection::ServedConnection(FdHandle socket, const sockaddr_in &peer)
    : socket_(std::move(socket)), peer_(peer.sin_addr)
{
}

// Made on demand: most handlers never ask, and accepting stays short.
QString ServedConnection::peerAddress() const { return ipv4Text(peer_.s_addr); }
