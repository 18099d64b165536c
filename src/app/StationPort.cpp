#include "app/StationPort.h"

#include "Unit1/Form1.h"
#include "app/StationJournal.h"
#include "base/PortBackend.h"
#include "safety/StopGuard.h"

std::unique_ptr<PortService> servePort(PortBackend &port, BasePort &orders, std::chrono::milliseconds repeat,
                                       TForm1 &form, StationJournal *journal, StopGuard *guard)
{
    PortService::Hooks hooks{
        .restorePanelState =
            [&form] {
                for (const std::uint8_t code : form.panelStateOrders())
                    form.SendToBase(code, {.source = OrderSource::PortRestored});
            },
        .repeatLatched =
            [&form, &orders] {
                if (const std::optional<LatchedOrder> order = orders.latched())
                    form.SendToBase(order->code, order->cause);
            },
        .linkChanged =
            [&form, &port, journal, guard](const std::string &reason) {
                if (!reason.empty() && guard)
                    guard->notePortLost();
                form.showPortLost(QString::fromStdString(reason));
                if (journal)
                    journal->record(journal::PortLink{!reason.empty(), port.description(), reason});
            },
    };
    return std::make_unique<PortService>(port, orders, repeat, std::move(hooks));
}
