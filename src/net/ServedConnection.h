#pragma once

#include "posix/FdHandle.h"

#include <QObject>
#include <QString>

#include <chrono>

#include <netinet/in.h>

class TNMMSGServ;

// One accepted connection, served by a worker of its own from accept to
// release; the Sender of OnMSG. Owned by the listening server, which creates
// and deletes it on its own thread.
class ServedConnection : public QObject {
    Q_OBJECT

public:
    ServedConnection(FdHandle socket, const sockaddr_in &peer);

    // As text, for the lines that name the peer.
    QString peerAddress() const;
    // In network byte order, for AllowList::allows and RefusalLog: a check on
    // every message that makes no text.
    in_addr_t peerIpv4() const { return peer_.s_addr; }
    // When the connection was accepted: a message read on it is no younger.
    std::chrono::steady_clock::time_point acceptedAt() const { return acceptedAt_; }

private:
    friend class TNMMSGServ; // the server's lock guards the socket and the serving state

    // Reading and Draining wait on the peer alone: such a connection may be
    // closed to make room. A message being handed over never is.
    enum class Phase { Reading, HandingOver, Draining };

    FdHandle socket_;
    const in_addr peer_;
    const std::chrono::steady_clock::time_point acceptedAt_ = std::chrono::steady_clock::now();
    Phase phase_ = Phase::Reading;
    std::chrono::steady_clock::time_point waitingSince_ = std::chrono::steady_clock::now();
    bool closedToMakeRoom_ = false;
    bool finished_ = false;
};
