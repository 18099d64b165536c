#pragma once

#include "FdHandle.h"

#include <QObject>
#include <QString>

#include <pthread.h>

class TNMMSGServ;

// One accepted connection and the worker that serves it; the Sender of OnMSG.
// Owned by the listening server, which creates and deletes it on its own thread.
class ServedConnection : public QObject {
    Q_OBJECT

public:
    ServedConnection(TNMMSGServ &server, FdHandle socket, QString peerAddress);

    QString peerAddress() const { return peerAddress_; }

private:
    friend class TNMMSGServ; // the server's lock guards the socket and the worker's state

    TNMMSGServ &server_;
    FdHandle socket_;
    const QString peerAddress_;
    pthread_t worker_{};
    bool finished_ = false;
};
