#include "ServedConnection.h"

ServedConnection::ServedConnection(TNMMSGServ &server, FdHandle socket, QString peerAddress)
    : server_(server), socket_(std::move(socket)), peerAddress_(std::move(peerAddress))
{
}
