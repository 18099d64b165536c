#include "ServedConnection.h"

ServedConnection::ServedConnection(TNMMSGServ &server, FdHandle socket, QString peerAddress)
    : m_server(server), m_socket(std::move(socket)), m_peerAddress(std::move(peerAddress))
{
}
