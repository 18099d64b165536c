#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <ostream>

// GoogleTest shows texts as text rather than as the bytes of their characters.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

struct MsgRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs basestation-msg to its end while this thread's event loop turns, so
// that a message server of the test accepts and delivers meanwhile.
MsgRun runMsg(const QStringList &arguments);

// A port of 127.0.0.1 on which nothing listens.
quint16 closedPort();

// `basestation-msg listen` on a port the system picks, ready once constructed.
class ListeningMsg {
public:
    ListeningMsg();
    ~ListeningMsg();

    quint16 port() const { return port_; }
    // The sockets it holds open: its listener and the connections it serves.
    int openSockets() const;
    // The next line it printed; empty when none came in time.
    QString nextLine();
    // Sends the signal and waits for the end.
    MsgRun stop(int signal);

private:
    QProcess process_;
    quint16 port_ = 0;
};
