#pragma once

#include "input/InputDevice.h"
#include "input/PadSettings.h"

#include <QString>

#include <functional>
#include <memory>

class SdlPad;

// The pad side of the direction input: the pad chosen among those present,
// and, when asked, the pads that come and go while the station runs. A pad
// gives directions only while its enable button (if any) is held, and one
// that came in while the station runs only once it has been seen centred
// (and its enable button seen released). Its stop button's presses are
// kept until taken.
class PadInput final : public InputDevice {
public:
    // Throws std::runtime_error when the mappings file cannot be read, or
    // holds a line that is not a mapping.
    explicit PadInput(PadSettings settings);
    ~PadInput() override;
    PadInput(const PadInput &) = delete;
    PadInput &operator=(const PadInput &) = delete;

    // Samples the pad, then adds the directions it may give and its buttons.
    void addHeldStates(TDXInputStates &states) override;
    // Takes the pads that came and went and samples the stop button.
    void poll();
    // Whether the stop button was pressed since the last call.
    bool takeStopPressed();
    // "manette : NAME" for the pad in use, "manette débranchée" once it went
    // away; empty while there never was one.
    QString status() const;
    // Told when a pad comes or goes, with the line for the memo.
    std::function<void(const QString &line)> onChange;

private:
    void openFirstFitting();
    void adopt(std::unique_ptr<SdlPad> pad);
    bool fits(int deviceIndex) const;
    void takeDeviceEvents();
    void padAdded(int deviceIndex);
    void padRemoved(int instanceId);
    bool enableHeld() const;
    void noteStopButton();

    PadSettings settings_;
    bool started_ = false;
    std::unique_ptr<SdlPad> pad_;
    bool unplugged_ = false;    // the pad in use went away
    bool awaitCentre_ = false;  // a pad that came in has not been seen centred yet
    bool awaitRelease_ = false; // nor its enable button released
    bool stopWasHeld_ = false;
    bool stopPressed_ = false;
};
