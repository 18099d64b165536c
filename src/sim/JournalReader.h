#pragma once

#include "sim/MotionModel.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace sim {

// When and why the station gave an order, as its journal says.
struct OrderOrigin {
    std::string timeOfDay; // the station's local time, "06:47:49.100"
    std::string cause;     // the journal's word: "keyboard", "relayed"...
    std::string source;    // who or what: "127.0.0.2 (Tarvel_)", "Connexion à la base"; may be empty
};

struct JournalOrders {
    // Every order the port took, timed from the first (mono_ms), in the order written.
    std::vector<TimedCode> codes;
    // Where each of them came from: origins[i] is codes[i]'s.
    std::vector<OrderOrigin> origins;
    // One line per journal line that could not be read, with its number.
    std::vector<std::string> problems;
};

// The "port" lines whose result is "written" in a station's journal (JSON
// Lines): what reached the base. A folded line stands for repeats of the
// byte of the line before it, which change nothing at the base, so it
// counts as one write. Other kinds of line, and refused writes, are skipped.
JournalOrders parseJournal(const QByteArray &text);

// "06:47:49.100, relayed, 127.0.0.2 (Tarvel_)": an origin as the window shows it.
std::string originText(const OrderOrigin &origin);

// Reads the journal at PATH; throws InputError when it cannot be read.
JournalOrders readJournal(const std::string &path);

} // namespace sim
