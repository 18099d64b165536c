#include "app/StationJournal.h"

#include "Unit1/Form1.h"
#include "posix/LogLine.h"

#include <QTimer>

namespace {

// A folded run of held-key orders reaches the file within this of its end.
constexpr int foldCheckMs = 250;

} // namespace

StationJournal::StationJournal(const std::string &path)
    : journal_(std::make_unique<journal::Journal>(path, [this](const std::string &reason) { fault(reason); }))
{
}

BaseOrderListener StationJournal::portOrders()
{
    return [this](std::uint8_t code, const OrderCause &cause, std::error_code outcome) {
        journal_->record(journal::PortOrder{code, cause, outcome ? outcome.message() : std::string()});
    };
}

// The timer lives with the window, whose event loop runs it.
void StationJournal::attach(TForm1 &form)
{
    form_ = &form;
    form.setJournal(journal_.get());
    auto *folds = new QTimer(&form);
    QObject::connect(folds, &QTimer::timeout, [this] { journal_->flushDue(); });
    folds->start(foldCheckMs);
}

void StationJournal::fault(const std::string &reason)
{
    if (reason.empty())
        logLine("the journal takes lines again");
    else
        logLine("the journal loses lines: %s", reason.c_str());
    if (form_)
        form_->showJournalFault(QString::fromStdString(reason));
}
