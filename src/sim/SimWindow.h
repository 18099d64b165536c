#pragma once

#include "sim/SimClock.h"
#include "sim/SimulatedBase.h"

#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QFormLayout;

namespace sim {

class ArenaView;

// "7 (à gauche)": the latched code and its meaning; "aucun" before the first.
QString orderText(std::optional<std::uint8_t> code);
// What the base says when a move stops against a wall.
QString wallMessage(Wall wall);

// The simulator's one window: the room on the left, and beside it what the
// base was told, for how long, how far it drove and what it is doing, with
// its latest messages. It samples the base; it never drives it.
class SimWindow : public QWidget {
public:
    // Ten times a second the pose file hears of a moving base.
    static constexpr int tickMs = 100;
    // The frame period while the base moves; when it is still only the
    // panel's clock changes.
    static constexpr int movingFrameMs = 16;

    SimWindow(SimulatedBase &base, const SimClock &clock, const ArenaSettings &arena, const QString &source);

    // From any thread: a message for the operator, on standard error at once
    // and in the window.
    void say(const QString &text);
    // From any thread: what the station is doing ("présente", "partie").
    void setStation(const QString &text);
    // From any thread: a byte has come; the window shows it now rather than
    // at its next frame.
    void showSoon();
    // From any thread, in a replay: when and why the session's station gave
    // the order just played, in the session's time of day.
    void showOrigin(const QString &text);

private:
    void frame();
    void addMessage(const QString &line);

    SimulatedBase &base_;
    const SimClock &clock_;
    ArenaView *arena_;
    QFormLayout *form_;
    QLabel *order_;
    QLabel *since_;
    QLabel *distance_;
    QLabel *position_;
    QLabel *state_;
    QLabel *station_;
    QLabel *origin_;
    QLabel *messages_;
    QStringList latestMessages_;
    QTimer frameTimer_;
    QTimer tickTimer_;
};

} // namespace sim
