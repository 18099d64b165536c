#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line may set; everything else comes from the window's layout.
struct StationOptions {
    QString portSpec = QStringLiteral("auto");
    quint16 listenPort = 6711;
    quint16 serverPort = 6711;
    bool safeStop = false;
};

struct ParsedCommandLine {
    std::optional<StationOptions> options; // empty: exit with `exitCode` after printing `output`
    QString output;                        // help or version text for stdout, or an error for stderr
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(const QStringList &arguments);
