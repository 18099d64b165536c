#pragma once

#include "base/PortBackend.h"
#include "posix/FdHandle.h"

#include <string>

#include <sys/types.h>

// The virtual base as the station's port: basestation-sim started as a
// process of its own, in a session of its own, reading the orders from a
// pipe on its standard input. Like a real base it outlives the station: it
// sees the end of its input only once the station and its stop guard,
// which inherits the pipe, have both gone.
class SimPort final : public PortBackend {
public:
    // ARGS: the simulator's options, separated by spaces. Returns once the
    // simulator runs; throws PortOpenError when the program cannot be found
    // or started, or ends at its start (it refused ARGS).
    explicit SimPort(const std::string &arguments);
    // Never waits: an order the pipe cannot take at once is refused.
    std::error_code write(std::uint8_t byte) override;
    std::string description() const override { return "sim"; }
    pid_t pid() const { return pid_; }

private:
    FdHandle orders_;
    pid_t pid_ = -1;
};

// The simulator's program: the one BASESTATION_SIM names when set, else
// basestation-sim in `ownFolder` (the station's), else the first on `path`
// (PATH). Empty when there is none to run; throws PortOpenError when
// BASESTATION_SIM names a file that cannot be run.
std::string findSimulator(const char *named, const std::string &ownFolder, const char *path);

// Said by basestation-sim once it runs, to a station that started it (and
// waits for this before its port is open); nothing for a simulator started
// otherwise.
void tellStarterSimulatorRuns();
