#include "Unit1/Form1.h"

#include "Unit1/StationSpeech.h"
#include "Unit1/view/TDXDraw.h"
#include "base/CommandCodes.h"
#include "input/DXInput.h"
#include "net/Ipv4Address.h"
#include "net/TNMMsg.h"

#include <QLineEdit>

namespace {

// A few updates a second at most: the age of a move is told in whole
// seconds, and a title that changed at every frame would cost the window
// manager and a screen reader a redraw and a new line each time.
constexpr int titlePeriodMs = 250;

// A screen reader is told of every change of a description, and of nothing
// else: the window's status is news only when it says something new.
void describe(QWidget &widget, const QString &description)
{
    if (widget.accessibleDescription() != description)
        widget.setAccessibleDescription(description);
}

} // namespace

void TForm1::createTitle()
{
    titleTimer_.setSingleShot(true);
    connect(&titleTimer_, &QTimer::timeout, this, &TForm1::updateTitle);
    titleFollowsPort_.emplace(port_, [this](std::uint8_t, const OrderCause &, std::error_code) { requestTitle(); });
    updateTitle();
}

// Asked for at every change the title may show; the age of a latched move
// and of the client last heard go on counting, so the title keeps itself
// up to date while there is one.
void TForm1::requestTitle()
{
    if (titleTimer_.isActive())
        return;
    const qint64 since = sinceTitle_.isValid() ? sinceTitle_.elapsed() : titlePeriodMs;
    titleTimer_.start(int(std::max<qint64>(0, titlePeriodMs - since)));
}

void TForm1::updateTitle()
{
    title_.now = StationTitleState::Clock::now();
    title_.stopLatched = stopLatched_;
    title_.order = port_.latched();
    title_.serving = servesClient();
    title_.locked = stopPolicy_->locked();
    title_.pad = DXInput->padStatus();
    const auto driverOf =
        [](const std::optional<StopPolicy::Driver> &driver) -> std::optional<StationTitleState::Driver> {
        if (!driver)
            return std::nullopt;
        return StationTitleState::Driver{driver->nickname, ipv4Text(driver->peer), driver->lastHeard};
    };
    title_.driver = driverOf(stopPolicy_->driver());
    title_.holder = driverOf(stopPolicy_->holder());
    const QStringList stopsOwed = relay_->stopsOwed();
    if (relaysToServer() || !stopsOwed.isEmpty()) {
        const OrderRelay::Link &link = relay_->link();
        title_.link =
            StationTitleState::Link{panelServer().name(),  LastRelayed, link.roundTripMs,      link.failingSince,
                                    link.notAcknowledging, stopsOwed,   relay_->pendingSince()};
    } else {
        title_.link.reset();
    }
    const QString title = stationTitle(title_);
    setWindowTitle(title);
    describe(*DXDraw, viewDescription(title, title_));
    describe(*this, statusSpeech(title_));
    sinceTitle_.start();
    const bool ageShown = (title_.order && isMovingCode(title_.order->code)) || title_.driver
                          || (title_.link && (title_.link->failingSince || title_.link->pendingSince));
    if (ageShown)
        titleTimer_.start(titlePeriodMs);
}

// A refusing port loses every order, so the title says so until the port
// takes orders again: at once, since that is news for the operator.
void TForm1::showPortFault(const QString &reason)
{
    title_.portFault = reason;
    updateTitle();
}

void TForm1::showPortLost(const QString &device)
{
    title_.portLost = device;
    updateTitle();
}

void TForm1::setPortNote(const QString &note)
{
    title_.portNote = note;
    updateTitle();
}

void TForm1::showJournalFault(const QString &reason)
{
    title_.journalFault = reason;
    updateTitle();
}
