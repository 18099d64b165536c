#pragma once

#include "base/SendToBase.h"
#include "journal/Journal.h"

#include <memory>
#include <optional>
#include <string>

class TForm1;

// The station's journal (`--journal FILE`): every order its port was given,
// and, through the window, every order relayed and every chat line. Opened
// before the stop guard is forked, so that the guard appends its own line
// to the same file; a journal that cannot be written is said once on
// standard error and in the title, and the station goes on driving.
class StationJournal {
public:
    // Appends to PATH; throws journal::OpenError.
    explicit StationJournal(const std::string &path);
    StationJournal(const StationJournal &) = delete;
    StationJournal &operator=(const StationJournal &) = delete;

    int fd() const { return journal_->fd(); }
    // A line of the station's own, beside what it hears of the port's orders.
    void record(const journal::Entry &entry) { journal_->record(entry); }
    // Once the window exists: it records what it relays and chats, and
    // shows the journal's faults.
    void attach(TForm1 &form);

private:
    void fault(const std::string &reason);

    TForm1 *form_ = nullptr;
    std::unique_ptr<journal::Journal> journal_;
    BaseOrderListening portOrders_;
};
