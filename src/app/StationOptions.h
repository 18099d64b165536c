#pragma once

#include "input/PadSettings.h"
#include "net/AllowList.h"
#include "net/WireFormat.h"

#include <QString>
#include <QStringList>

#include <optional>

#include <netinet/in.h>

// What the command line may set; everything else comes from the window's layout.
// A send bounded by the safe stop waits no longer than this by default.
inline constexpr int safeStopSendTimeoutMs = 1000;

struct StationOptions {
    QString portSpec = QStringLiteral("auto");
    quint16 listenPort = wire::stationPort;
    in_addr_t listenAddress = INADDR_ANY; // network byte order; INADDR_ANY: every address of this machine
    AllowList allow;                      // whose orders a server acts on; empty: every peer's
    quint16 serverPort = wire::stationPort;
    bool safeStop = false;
    bool oneDriver = false; // as a server, one client drives at a time (also with safeStop)
    int linkTimeoutMs = 0;  // 0: none
    // The bound on every step of a send; 0: none, as the design has it. The
    // safe stop bounds sends unless told otherwise.
    int sendTimeoutMs = 0;
    QString journalPath; // empty: no journal
    PadSettings pads;
};

struct ParsedCommandLine {
    std::optional<StationOptions> options; // empty: exit with `exitCode` after printing `output`
    QString output;                        // help or version text for stdout, or an error for stderr
    int exitCode = 0;
};

ParsedCommandLine parseCommandLine(const QStringList &arguments);
