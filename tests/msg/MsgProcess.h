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

// Waits for the process to end and takes what it printed.
MsgRun finished(QProcess &process);

// Runs basestation-msg to its end while this thread's event loop turns, so
// that a message server of the test accepts and delivers meanwhile. Its
// standard output goes to `outputFile` when one is named.
MsgRun runMsg(const QStringList &arguments, const QString &outputFile = {});

// The same for a shell command line, run by bash with $0 set to basestation-msg.
MsgRun runMsgInShell(const QString &commandLine);

// A port of 127.0.0.1 on which nothing listens.
quint16 closedPort();

// `basestation-msg listen` on a port the system picks, ready once constructed.
class ListeningMsg {
public:
    explicit ListeningMsg(const QString &outputFile = {});
    ~ListeningMsg();

    quint16 port() const { return port_; }
    // The sockets it holds open: its listener and the connections it serves.
    int openSockets() const;
    // The next line it printed; empty when none came in time.
    QString nextLine();
    // Sends the signal and waits for the end.
    MsgRun stop(int signal);
    // Waits for it to end by itself.
    MsgRun finish() { return finished(process_); }

private:
    QProcess process_;
    quint16 port_ = 0;
};
