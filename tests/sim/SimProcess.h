#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <vector>

// basestation-sim as a real process, offscreen.
struct SimRun {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs it to its end with ARGUMENTS and takes what it printed.
SimRun runSim(const QStringList &arguments);

// One pose line, read back.
struct PoseLine {
    double time;
    double x;
    double y;
    QString code;
    QString state;
};

// The lines of a pose file (or of a program's output) so far.
std::vector<PoseLine> poseLines(const QString &text);
std::vector<PoseLine> poseFile(const QString &path);

// Waits up to ten seconds for the pose file to have a line with CODE and STATE.
bool awaitPose(const QString &path, const QString &code, const QString &state);
