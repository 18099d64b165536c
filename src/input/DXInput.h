#pragma once

#include "input/DXInputStates.h"
#include "input/InputDevice.h"
#include "input/PadSettings.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class PadInput;
class TestPadFifo;

// The direction input: the keyboard and the first joystick, opened once at
// creation and sampled at every Update while the main window is in front.
// The command line may choose the pad, an enable and a stop button, and
// have pads followed as they come and go (usePads).
class TDXInput : public QObject {
    Q_OBJECT
public:
    explicit TDXInput(QWidget *mainWindow, QObject *parent = nullptr);
    ~TDXInput() override;

    // Samples the joystick, then the keyboard, and makes States their union;
    // an empty set while the main window is not the foreground window.
    void Update();
    // The states held at the last Update; empty before the first.
    const TDXInputStates &States() const;
    // The part of them that each device held.
    const TDXInputStates &KeyboardStates() const { return keyboardStates_; }
    const TDXInputStates &JoystickStates() const { return joystickStates_; }
    // Empties States without sampling any device, for a frame in which
    // nothing reads them.
    void clearStates();

    // Opens the pads again as these settings say. Throws std::runtime_error
    // when the mappings file they name cannot be read or holds a line that
    // is not a mapping; the default pad is in use then.
    void usePads(const PadSettings &settings);
    // Whether the pad's stop button was pressed since the last call; samples
    // the pad, whatever window is in front.
    bool takeStopPressed();
    // Which pad is in use, for the title and the overlay: "manette : NAME",
    // "manette débranchée", or empty when there never was one.
    QString padStatus() const;

Q_SIGNALS:
    // A pad came or went; the line says which, for the memo.
    void padChanged(const QString &line);

private:
    bool mainWindowInFront() const;
    void playTestPads();

    QPointer<QWidget> mainWindow_;
    std::unique_ptr<TestPadFifo> testPads_; // the end-to-end runs' seam; null in use
    std::unique_ptr<PadInput> pads_;
    std::unique_ptr<InputDevice> keyboard_; // null: it failed to open
    TDXInputStates states_;
    TDXInputStates keyboardStates_;
    TDXInputStates joystickStates_;
};
