/*
 * Turns each pose into one text line and appends it to a descriptor the PoseLog holds, opened on a
 * named file (created or truncated) or on a duplicate of standard output. Each write formats the
 * line and sends it with a single write call, retried on EINTR. On an error or a short write it
 * latches failed_, logs once and drops every later line.
 */
#include "sim/PoseLog.h"

#include "posix/LogLine.h"
#include "sim/CodeReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace sim {

std::string poseLine(Seconds at, const Pose &pose)
{
    char line[128];
    const std::string code = pose.code ? std::to_string(*pose.code) : std::string("-");
    std::snprintf(line, sizeof line, "%.3f %.3f %.3f %s %s\n", at.count(), pose.position.x, pose.position.y,
                  code.c_str(), stateWord(pose.state));
    return line;
}

PoseLog PoseLog::open(const std::string &file)
{
    // A close-on-exec duplicate, so the log has a descriptor of its own apart from standard
    // output's.
    if (file == "-")
        return {FdHandle(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)), "standard output"};
    FdHandle fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.isOpen())
        throw InputError("cannot write the pose file " + file + ": " + std::strerror(errno));
    return {std::move(fd), file};
}

void PoseLog::write(Seconds at, const Pose &pose)
{
    if (failed_)
        return;
    const std::string line = poseLine(at, pose);
    ssize_t written;
    do
        written = ::write(fd_.get(), line.data(), line.size());
    while (written < 0 && errno == EINTR);
    if (written == ssize_t(line.size()))
        return;
    failed_ = true;
    logLine("the pose file %s takes no more lines (%s): no more are written", name_.c_str(),
            written < 0 ? std::strerror(errno) : "short write");
}

} // namespace sim
