#include "net/ServedConnection.h"

#include <arpa/inet.h>

ServedConnection::ServedConnection(FdHandle socket, const sockaddr_in &peer)
    : socket_(std::move(socket)), peer_(peer.sin_addr)
{
}

// Made on demand: most handlers never ask, and accepting stays short.
QString ServedConnection::peerAddress() const
{
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer_, text, sizeof text);
    return QString::fromLatin1(text);
}
