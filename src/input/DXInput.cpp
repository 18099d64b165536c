#include "DXInput.h"

#include "DXInputSettings.h"
#include "SdlJoystick.h"
#include "TrackedKeyboard.h"
#include "X11Keyboard.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

// The X server's key map where there is one, key events elsewhere.
std::unique_ptr<InputDevice> openKeyboard(QWidget *mainWindow)
{
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return openX11Keyboard(x11->connection());
    return std::make_unique<TrackedKeyboard>(mainWindow);
}

void addHeldStates(InputDevice *device, TDXInputStates &states)
{
    if (device)
        device->addHeldStates(states);
}

} // namespace

TDXInput::TDXInput(QWidget *mainWindow, QObject *parent)
    : QObject(parent), mainWindow_(mainWindow), joystick_(openFirstJoystick()),
      keyboard_(openKeyboard(mainWindow))
{
}

TDXInput::~TDXInput() = default;

void TDXInput::Update()
{
    TDXInputStates held;
    if (!DXInputSettings::ActiveOnly || mainWindowInFront()) {
        addHeldStates(joystick_.get(), held);
        addHeldStates(keyboard_.get(), held);
    }
    states_ = held;
}

const TDXInputStates &TDXInput::States() const
{
    return states_;
}

bool TDXInput::mainWindowInFront() const
{
    return mainWindow_ && QApplication::activeWindow() == mainWindow_;
}
