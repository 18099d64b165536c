#pragma once

#include "sim/MotionModel.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace sim {

struct JournalOrders {
    // Every order the port took, timed from the first (mono_ms), in the order written.
    std::vector<TimedCode> codes;
    // One line per journal line that could not be read, with its number.
    std::vector<std::string> problems;
};

// The "port" lines whose result is "written" in a station's journal (JSON
// Lines): what reached the base. A folded line stands for repeats of the
// byte of the line before it, which change nothing at the base, so it
// counts as one write. Other kinds of line, and refused writes, are skipped.
JournalOrders parseJournal(const QByteArray &text);

// Reads the journal at PATH; throws InputError when it cannot be read.
JournalOrders readJournal(const std::string &path);

} // namespace sim
