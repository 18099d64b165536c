#pragma once

#include "posix/FdHandle.h"
#include "sim/MotionModel.h"

#include <string>

namespace sim {

// One line of the pose file: the time in seconds, x and y in metres, the
// latched code ("-" before the first) and the state's word, e.g.
// "1.250 1.700 2.812 7 moving".
std::string poseLine(Seconds at, const Pose &pose);

// The pose file, for scripts and tests: each line reaches it with one
// write(2), at once. A file that stops taking lines is said so once on
// standard error and written no more; the simulator goes on.
class PoseLog {
public:
    // Takes FILE, or standard output for "-". Throws InputError.
    static PoseLog open(const std::string &file);
    void write(Seconds at, const Pose &pose);

private:
    PoseLog(FdHandle fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}

    FdHandle fd_;
    std::string name_;
    bool failed_ = false;
};

} // namespace sim
