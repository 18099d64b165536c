/*
 * Shows the simulated base as an ArenaView drawing beside a panel of French labels. The labels
 * give the latched order, its age, distance, position, state, station and replay origin, plus the
 * latest messages. Two precise timers drive it: one advances the base through tick at a fixed
 * period, and the other calls frame, which samples the base at the clock's now and refreshes every
 * label and the view. say, setStation, showOrigin and showSoon only queue their widget changes,
 * which then run on the window's own thread.
 */
#include "sim/SimWindow.h"

#include "base/CommandCodes.h"
#include "posix/LogLine.h"
#include "sim/ArenaView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include <cstdio>

namespace sim {

namespace {

constexpr int keptMessages = 8;
constexpr int panelWidth = 300;

// Numbers use the French decimal comma, e.g. decimal(2.5, 2) gives "2,50".
const QLocale french(QLocale::French, QLocale::France);

QString decimal(double value, int decimals) { return french.toString(value, 'f', decimals); }

QString wallName(Wall wall)
{
    switch (wall) {
    case Wall::Left:
        return QStringLiteral("de gauche");
    case Wall::Right:
        return QStringLiteral("de droite");
    case Wall::Top:
        return QStringLiteral("du haut");
    case Wall::Bottom:
        return QStringLiteral("du bas");
    case Wall::None:
        break;
    }
    return {};
}

QString stateText(const Pose &pose)
{
    switch (pose.state) {
    case BaseState::Disconnected:
        return QStringLiteral("déconnectée");
    case BaseState::Stopped:
        return QStringLiteral("à l'arrêt");
    case BaseState::Moving:
        return QStringLiteral("en route");
    case BaseState::Wall:
        return QStringLiteral("contre le mur ") + wallName(pose.wall);
    case BaseState::Wandering:
        return QStringLiteral("autonome : se promène");
    }
    return {};
}

QLabel *valueLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// A latched code is shown as its number followed by commandWord's text in brackets; with no code
// yet it reads "aucun".
QString orderText(std::optional<std::uint8_t> code)
{
    return code ? QStringLiteral("%1 (%2)").arg(*code).arg(QString::fromUtf8(commandWord(*code)))
                : QStringLiteral("aucun");
}

QString wallMessage(Wall wall)
{
    return QStringLiteral("contre le mur ") + wallName(wall) + QStringLiteral(" : arrêt");
}

SimWindow::SimWindow(SimulatedBase &base, const SimClock &clock, const ArenaSettings &arena, const QString &source)
    : base_(base), clock_(clock), arena_(new ArenaView(arena, this)), form_(new QFormLayout), order_(valueLabel(this)),
      since_(valueLabel(this)), distance_(valueLabel(this)), position_(valueLabel(this)), state_(valueLabel(this)),
      station_(valueLabel(this)), origin_(valueLabel(this)), messages_(valueLabel(this))
{
    setWindowTitle(QStringLiteral("Base simulée — %1").arg(source));
    // A window to watch, not to type in: it must not take the focus from
    // the station, whose safe stop would take that for an operator gone.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);

    auto *panel = new QWidget(this);
    panel->setFixedWidth(panelWidth);
    form_->addRow(QStringLiteral("Ordre :"), order_);
    form_->addRow(QStringLiteral("Depuis :"), since_);
    form_->addRow(QStringLiteral("Distance :"), distance_);
    form_->addRow(QStringLiteral("Position :"), position_);
    form_->addRow(QStringLiteral("État :"), state_);
    form_->addRow(QStringLiteral("Station :"), station_);
    form_->addRow(QString::fromUtf8("Donné :"), origin_);
    origin_->setWordWrap(true);
    form_->setRowVisible(origin_, false); // until a replay plays its first order
    // The speed and room size stay fixed after construction, so they sit in a static label that
    // frame never refreshes.
    form_->addRow(new QLabel(QStringLiteral("Vitesse : %1 m/s ; pièce de %2 × %3 m")
                                 .arg(decimal(arena.speed, 2), decimal(arena.width, 1), decimal(arena.height, 1)),
                             panel));
    // form_ was created with no parent; adding it here gives it one, so the panel's layout owns
    // it.
    auto *column = new QVBoxLayout(panel);
    column->addLayout(form_);
    column->addWidget(new QLabel(QStringLiteral("Messages :"), panel));
    messages_->setWordWrap(true);
    messages_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(messages_, 1);
    auto *row = new QHBoxLayout(this);
    row->addWidget(arena_);
    row->addWidget(panel);
    station_->setText(QStringLiteral("présente"));

    // The frame period starts at movingFrameMs; frame later switches it between that and tickMs
    // according to the state.
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, [this] { frame(); });
    frameTimer_.start(movingFrameMs);
    tickTimer_.setTimerType(Qt::PreciseTimer);
    // Ticks advance the base every tickMs regardless of how often the view is redrawn.
    connect(&tickTimer_, &QTimer::timeout, this, [this] { base_.tick(clock_.now()); });
    tickTimer_.start(tickMs);
    // An immediate frame fills the labels before the first timeout.
    frame();
}

void SimWindow::say(const QString &text)
{
    // The line goes to the log at once, stamped by the clock when say is called, while the panel
    // shows it only when the queued call runs.
    logLine("%s", text.toLocal8Bit().constData());
    const QString line = QStringLiteral("%1 s : %2").arg(decimal(clock_.now().count(), 1), text);
    QMetaObject::invokeMethod(
        this, [this, line] { addMessage(line); }, Qt::QueuedConnection);
}

void SimWindow::setStation(const QString &text)
{
    QMetaObject::invokeMethod(
        this, [this, text] { station_->setText(text); }, Qt::QueuedConnection);
}

void SimWindow::showOrigin(const QString &text)
{
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            origin_->setText(text);
            form_->setRowVisible(origin_, true);
        },
        Qt::QueuedConnection);
}

void SimWindow::showSoon()
{
    QMetaObject::invokeMethod(
        this, [this] { frame(); }, Qt::QueuedConnection);
}

void SimWindow::addMessage(const QString &line)
{
    // Only the keptMessages newest lines stay: with 8 already shown, a ninth drops the oldest.
    latestMessages_ << line;
    while (latestMessages_.size() > keptMessages)
        latestMessages_.removeFirst();
    messages_->setText(latestMessages_.join('\n'));
}

void SimWindow::frame()
{
    // Everything shown comes from one sample, so the labels and the view agree on the same
    // instant.
    const Seconds now = clock_.now();
    const SimulatedBase::Snapshot snapshot = base_.sample(now);
    const Pose &pose = snapshot.pose;
    order_->setText(orderText(pose.code));
    // The age is now minus latchedSince, e.g. a code latched at 2.0 s and sampled at 3.5 s gives
    // "1,5 s"; before any code a dash is shown.
    since_->setText(pose.code ? decimal((now - pose.latchedSince).count(), 1) + QStringLiteral(" s")
                              : QStringLiteral("—"));
    distance_->setText(decimal(pose.distance, 2) + QStringLiteral(" m"));
    position_->setText(QStringLiteral("x %1 m, y %2 m").arg(decimal(pose.position.x, 2), decimal(pose.position.y, 2)));
    state_->setText(stateText(pose));
    arena_->display(snapshot);
    // While the state counts as moving, the view redraws every movingFrameMs; otherwise it falls
    // back to tickMs.
    frameTimer_.setInterval(isMoving(pose.state) ? movingFrameMs : tickMs);
}

} // namespace sim
