/*
 * Shares one MotionModel between the thread that feeds it bytes and the window that samples it,
 * with every method but the constructor holding the one mutex. apply and tick first call catchUp,
 * so a change the model scheduled before the new time is reported at its own time and the pose
 * file stays in time order. report writes a line only when the state or latched code differs from
 * the last one written, and calls metWall_ under the lock when the new state is Wall.
 */
#include "sim/SimulatedBase.h"

#include <utility>

namespace sim {

SimulatedBase::SimulatedBase(const ArenaSettings &arena, PoseLog *log, std::function<void(Wall)> metWall)
    : model_(arena), log_(log), metWall_(std::move(metWall))
{
}

void SimulatedBase::begin()
{
    const std::lock_guard lock(mutex_);
    // If an apply came first it has already reported, and begin writes nothing.
    if (!reported_)
        report(Seconds(0));
}

void SimulatedBase::apply(std::uint8_t code, Seconds at)
{
    const std::lock_guard lock(mutex_);
    catchUp(at);
    model_.apply(code, at);
    report(at);
}

void SimulatedBase::tick(Seconds now)
{
    const std::lock_guard lock(mutex_);
    catchUp(now);
    const Pose pose = model_.at(now);
    // Unlike report, this writes on every tick while the base moves, even with nothing changed;
    // with no log, nothing is written.
    if (isMoving(pose.state) && log_)
        log_->write(now, pose);
}

SimulatedBase::Snapshot SimulatedBase::sample(Seconds at) const
{
    const std::lock_guard lock(mutex_);
    return {model_.at(at), model_.trail(at)};
}

std::optional<Seconds> SimulatedBase::restsAt(Seconds now) const
{
    const std::lock_guard lock(mutex_);
    const BaseState state = model_.at(now).state;
    if (state == BaseState::Wandering)
        return std::nullopt;
    // A move's rest time is whatever the model gives as its next change.
    if (state == BaseState::Moving)
        return model_.nextChange();
    return now;
}

// A wall met between two calls is written at the moment it was met, before
// anything later.
void SimulatedBase::catchUp(Seconds now)
{
    if (const std::optional<Seconds> change = model_.nextChange(); change && *change <= now)
        report(*change);
}

// A line for every change of state or of the byte latched.
void SimulatedBase::report(Seconds at)
{
    const Pose pose = model_.at(at);
    // A repeated byte that leaves state and code as they were, such as 7 after 7, writes nothing
    // and calls no wall.
    if (reported_ && reported_->state == pose.state && reported_->code == pose.code)
        return;
    reported_ = pose;
    if (log_)
        log_->write(at, pose);
    if (pose.state == BaseState::Wall && metWall_)
        metWall_(pose.wall);
}

} // namespace sim
