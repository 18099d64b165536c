#pragma once

#include "input/DXInputStates.h"

#include <QString>

#include <memory>

struct _SDL_Joystick;
struct _SDL_GameController;

// One opened pad. Through SDL's game-controller layer when SDL has a mapping
// for it: the left stick (by the axis rule) and the d-pad give directions,
// and its buttons have their standard names. Otherwise a plain joystick:
// axes 0 and 1 give directions. Either way raw buttons 1 to 32 hold the
// button states. Readings are those of SDL's last update.
class SdlPad {
public:
    // The pad at this position among those present, or null (one line on
    // standard error).
    static std::unique_ptr<SdlPad> open(int deviceIndex);
    ~SdlPad();
    SdlPad(const SdlPad &) = delete;
    SdlPad &operator=(const SdlPad &) = delete;

    int instanceId() const { return instanceId_; }
    const QString &name() const { return name_; }
    bool attached() const;
    bool mapped() const { return controller_ != nullptr; }
    TDXInputStates directions() const;
    void addButtonStates(TDXInputStates &states) const;
    // Whether this standard button is held; never on a pad without a mapping.
    bool held(int button) const;

private:
    SdlPad(_SDL_Joystick *joystick, _SDL_GameController *controller);

    _SDL_Joystick *joystick_;
    _SDL_GameController *controller_; // null: SDL has no mapping for the pad
    int instanceId_;
    int buttons_; // those that map to a state, at most 32
    QString name_;
};

// The name SDL gives the pad at this position: its mapping's when it has one.
QString padNameForIndex(int deviceIndex);
