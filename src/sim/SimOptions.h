#pragma once

#include "sim/MotionModel.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace sim {

// What the simulator's command line may set.
struct SimOptions {
    std::string input;    // the file or FIFO of codes; empty: standard input
    std::string poseFile; // empty: none; "-": standard output
    ArenaSettings arena;
    std::string journal; // --replay: the journal to play instead of an input
    double speedUp = 1;
    // The window in the bottom-right corner of its screen, clear of the
    // station that started the simulator, in the top-left one.
    bool besideStation = false;
};

struct ParsedSimCommandLine {
    std::optional<SimOptions> options; // empty: exit with `exitCode` after printing `output`
    QString output;                    // help or version text for stdout, or an error for stderr
    int exitCode = 0;
};

ParsedSimCommandLine parseSimCommandLine(const QStringList &arguments);

} // namespace sim
