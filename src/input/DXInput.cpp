#include "input/DXInput.h"

#include "input/PadInput.h"
#include "input/TestPadFifo.h"
#include "input/TrackedKeyboard.h"
#include "input/X11Keyboard.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

// The connection to the X server that shows the windows, if they are on one.
// The offscreen platform may answer the X11 interface too, for its own GL
// helpers, so the platform's name decides.
xcb_connection_t *windowsXConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The X server's key map where there is one, key events elsewhere.
std::unique_ptr<InputDevice> openKeyboard(QWidget *mainWindow)
{
    if (xcb_connection_t *connection = windowsXConnection())
        return openX11Keyboard(connection);
    return std::make_unique<TrackedKeyboard>(mainWindow);
}

void addHeldStates(InputDevice *device, TDXInputStates &states)
{
    if (device)
        device->addHeldStates(states);
}

} // namespace

TDXInput::TDXInput(QWidget *mainWindow, QObject *parent)
    : QObject(parent), mainWindow_(mainWindow), testPads_(TestPadFifo::fromEnvironment()),
      keyboard_(openKeyboard(mainWindow))
{
    usePads({});
}

TDXInput::~TDXInput() = default;

void TDXInput::Update()
{
    joystickStates_.clear();
    keyboardStates_.clear();
    // Devices are read only while the main window is the foreground window.
    if (mainWindowInFront()) {
        playTestPads();
        pads_->addHeldStates(joystickStates_);
        addHeldStates(keyboard_.get(), keyboardStates_);
    }
    states_ = joystickStates_;
    states_ |= keyboardStates_;
}

const TDXInputStates &TDXInput::States() const { return states_; }

void TDXInput::clearStates()
{
    states_.clear();
    keyboardStates_.clear();
    joystickStates_.clear();
}

void TDXInput::usePads(const PadSettings &settings)
{
    pads_.reset(); // its pad closed before another may open it
    try {
        pads_ = std::make_unique<PadInput>(settings);
    } catch (...) {
        pads_ = std::make_unique<PadInput>(PadSettings{});
        throw;
    }
    pads_->onChange = [this](const QString &line) { Q_EMIT padChanged(line); };
}

bool TDXInput::takeStopPressed()
{
    playTestPads();
    pads_->poll();
    return pads_->takeStopPressed();
}

QString TDXInput::padStatus() const { return pads_->status(); }

void TDXInput::playTestPads()
{
    if (testPads_)
        testPads_->pump();
}

bool TDXInput::mainWindowInFront() const { return mainWindow_ && QApplication::activeWindow() == mainWindow_; }
