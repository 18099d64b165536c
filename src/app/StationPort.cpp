/*
 * Builds a PortService whose three hooks tie the port to this window: restoring the panel's state
 * orders, repeating the latched order, and reporting a link change. The title, the stop guard and
 * the journal are told of that change.
 */
#include "app/StationPort.h"

#include "Unit1/Form1.h"
#include "app/StationJournal.h"
#include "base/PortBackend.h"
#include "safety/StopGuard.h"

std::unique_ptr<PortService> servePort(PortBackend &port, std::chrono::milliseconds repeat, TForm1 &form,
                                       StationJournal *journal)
{
    // The hooks hold the form and the port by reference, so both must outlive the returned
    // service.
    PortService::Hooks hooks{
        .restorePanelState =
            [&form] {
                for (const std::uint8_t code : form.panelStateOrders())
                    SendToBase(code, {.source = OrderSource::PortRestored});
            },
        .repeatLatched =
            [] {
                if (const std::optional<LatchedOrder> order = latchedBaseOrder())
                    SendToBase(order->code, order->cause);
            },
        .linkChanged =
            [&form, &port, journal](const std::string &reason) {
                // An empty reason means the port is back: only a loss is passed to the guard,
                // while the journal records both, with a flag set on loss.
                if (!reason.empty())
                    notePortLost();
                form.showPortLost(QString::fromStdString(reason));
                if (journal)
                    journal->record(journal::PortLink{!reason.empty(), port.description(), reason});
            },
    };
    return std::make_unique<PortService>(port, repeat, std::move(hooks));
}
