#pragma once

#include "FdHandle.h"

#include <QObject>
#include <QString>

#include <pthread.h>

class TNMMSGServ;

// One accepted connection and the worker that serves it; the Sender of OnMSG.
// Owned by the listening server, which creates and deletes it on its own thread.
class ServedConnection : public QObject
{
    Q_OBJECT

public:
    ServedConnection(TNMMSGServ &server, FdHandle socket, QString peerAddress);

    QString peerAddress() const { return m_peerAddress; }

private:
    friend class TNMMSGServ; // the server's lock guards the socket and the worker's state

    TNMMSGServ &m_server;
    FdHandle m_socket;
    const QString m_peerAddress;
    pthread_t m_worker{};
    bool m_finished = false;
};
