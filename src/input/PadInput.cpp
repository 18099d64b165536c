#include "input/PadInput.h"

#include "input/DXInputSettings.h"
#include "input/SdlPad.h"
#include "posix/LogLine.h"

#include <QFile>
#include <SDL.h>

#include <stdexcept>

namespace {

const QString unpluggedStatus = QString::fromUtf8("manette débranchée");

// SDL must not take over the process's signals and must keep reading while
// another program has the keyboard focus: the foreground rule is the
// direction input's own. Its event queue, which nobody else drains, takes
// only the pads' comings and goings, and only when they are followed.
bool startPadSubsystem(bool hotplug)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        logLine("cannot start the joystick subsystem: %s", SDL_GetError());
        return false;
    }
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    const int followed = hotplug ? SDL_ENABLE : SDL_IGNORE;
    SDL_EventState(SDL_JOYDEVICEADDED, followed);
    SDL_EventState(SDL_JOYDEVICEREMOVED, followed);
    // The pads present now are looked for below, not through their events.
    SDL_FlushEvents(SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED);
    return true;
}

// The platform a mapping line is for, if it names one.
QByteArray mappingPlatform(const QByteArray &line)
{
    static const QByteArray field = "platform:";
    const qsizetype start = line.indexOf(field);
    if (start < 0)
        return {};
    const qsizetype from = start + field.size();
    const qsizetype end = line.indexOf(',', from);
    return line.mid(from, end < 0 ? -1 : end - from);
}

// Line by line, as SDL's own loader does (comments, other platforms' lines
// skipped), but a line SDL cannot take is a mistake on the command line,
// named, where SDL's loader passes over it without a word.
void addMappings(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the gamepad mappings in " + path.toStdString() + ": "
                                 + file.errorString().toStdString());
    const QByteArray platform = SDL_GetPlatform();
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QByteArray linePlatform = mappingPlatform(line);
        if (!linePlatform.isEmpty() && linePlatform != platform)
            continue;
        if (SDL_GameControllerAddMapping(line.constData()) < 0)
            throw std::runtime_error(QStringLiteral("line %1 of %2 is not a gamepad mapping: %3")
                                         .arg(number)
                                         .arg(path, QString::fromUtf8(SDL_GetError()))
                                         .toStdString());
    }
}

} // namespace

PadInput::PadInput(PadSettings settings)
    : settings_(std::move(settings)), started_(startPadSubsystem(settings_.hotplug))
{
    if (!started_)
        return;
    if (!settings_.mappingsFile.isEmpty()) {
        try {
            addMappings(settings_.mappingsFile);
        } catch (...) {
            SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
            throw;
        }
    }
    openFirstFitting();
}

PadInput::~PadInput()
{
    if (!started_)
        return;
    pad_.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void PadInput::openFirstFitting()
{
    const int present = SDL_NumJoysticks();
    for (int index = 0; index < present; ++index)
        if (fits(index)) {
            adopt(SdlPad::open(index));
            return;
        }
    if (!settings_.choice.isEmpty() && !settings_.hotplug)
        logLine("no joystick fits --joystick %s", settings_.choice.toUtf8().constData());
}

// A pad SDL cannot map has no named buttons: with an enable button it
// never steers, and its stop button is never seen, which the operator must know.
void PadInput::adopt(std::unique_ptr<SdlPad> pad)
{
    pad_ = std::move(pad);
    const bool buttonsNamed =
        settings_.enableButton != PadSettings::noButton || settings_.stopButton != PadSettings::noButton;
    if (pad_ && !pad_->mapped() && buttonsNamed)
        logLine("joystick '%s' has no gamepad mapping: its buttons have no names, so it steers nothing with "
                "--enable-button and has no --stop-button",
                pad_->name().toUtf8().constData());
}

bool PadInput::fits(int deviceIndex) const
{
    if (settings_.choice.isEmpty())
        return settings_.hotplug || deviceIndex == DXInputSettings::JoystickID;
    bool isIndex = false;
    const int chosen = settings_.choice.toInt(&isIndex);
    if (isIndex)
        return deviceIndex == chosen;
    return padNameForIndex(deviceIndex).contains(settings_.choice, Qt::CaseInsensitive);
}

void PadInput::poll()
{
    if (!started_)
        return;
    SDL_GameControllerUpdate();
    if (settings_.hotplug)
        takeDeviceEvents();
    noteStopButton();
}

void PadInput::takeDeviceEvents()
{
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_JOYDEVICEADDED, SDL_JOYDEVICEREMOVED) == 1) {
        if (event.type == SDL_JOYDEVICEADDED)
            padAdded(event.jdevice.which);
        else
            padRemoved(event.jdevice.which);
    }
}

// Only a pad that fits, and only while none is in use. What it holds as it
// comes in is no order: it starts driving once seen at rest.
void PadInput::padAdded(int deviceIndex)
{
    if (pad_ || !fits(deviceIndex))
        return;
    adopt(SdlPad::open(deviceIndex));
    if (!pad_)
        return;
    unplugged_ = false;
    awaitCentre_ = true;
    awaitRelease_ = settings_.enableButton != PadSettings::noButton;
    stopWasHeld_ = false;
    if (onChange)
        onChange(QString::fromUtf8("Manette branchée : %1").arg(pad_->name()));
}

void PadInput::padRemoved(int instanceId)
{
    if (!pad_ || pad_->instanceId() != instanceId)
        return;
    const QString name = pad_->name();
    pad_.reset();
    unplugged_ = true;
    stopWasHeld_ = false;
    if (onChange)
        onChange(QString::fromUtf8("Manette débranchée : %1").arg(name));
}

void PadInput::addHeldStates(TDXInputStates &states)
{
    poll();
    if (!pad_ || !pad_->attached())
        return;
    const TDXInputStates directions = pad_->directions();
    const bool enabled = enableHeld();
    awaitCentre_ = awaitCentre_ && !directions.empty();
    awaitRelease_ = awaitRelease_ && enabled;
    if (enabled && !awaitCentre_ && !awaitRelease_)
        states |= directions;
    pad_->addButtonStates(states);
}

bool PadInput::enableHeld() const
{
    return settings_.enableButton == PadSettings::noButton || pad_->held(settings_.enableButton);
}

void PadInput::noteStopButton()
{
    const bool held =
        settings_.stopButton != PadSettings::noButton && pad_ && pad_->attached() && pad_->held(settings_.stopButton);
    stopPressed_ = stopPressed_ || (held && !stopWasHeld_);
    stopWasHeld_ = held;
}

bool PadInput::takeStopPressed()
{
    const bool pressed = stopPressed_;
    stopPressed_ = false;
    return pressed;
}

QString PadInput::status() const
{
    if (pad_ && pad_->attached())
        return QStringLiteral("manette : ") + pad_->name();
    return pad_ || unplugged_ ? unpluggedStatus : QString();
}
