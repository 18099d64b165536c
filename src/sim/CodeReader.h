#pragma once

#include "posix/FdHandle.h"
#include "sim/SimClock.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace sim {

// Thrown when the input named on the command line cannot be read.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the codes come from: a file, a FIFO, or standard input.
struct CodeInput {
    FdHandle fd;
    std::string name;     // for the operator: the path, or "entrée standard"
    std::string fifoPath; // a named FIFO, opened again for the next station once its writer goes
};

// Opens PATH, or standard input when PATH is empty. A FIFO is opened
// without waiting for its writer, so a station can be started after the
// simulator. Throws InputError.
CodeInput openCodeInput(const std::string &path);

// What the reader tells, from its own thread.
struct ReaderEvents {
    std::function<void(std::uint8_t code, SimClock::Clock::time_point at)> code;
    std::function<void(std::uint8_t byte)> badByte;        // above 9: no order of the base
    std::function<void()> ended;                           // end of file: the station has gone
    std::function<void(const std::string &reason)> failed; // a read error: no more input
};

// A thread of its own blocked on the input, which stamps each byte with the
// monotonic clock the moment it arrives and hands it on at once: how soon a
// byte acts must not depend on what the window is doing.
class CodeReader {
public:
    CodeReader(CodeInput input, ReaderEvents events);
    ~CodeReader();
    CodeReader(const CodeReader &) = delete;
    CodeReader &operator=(const CodeReader &) = delete;

private:
    void run();
    bool reopen();

    CodeInput input_;
    ReaderEvents events_;
    FdHandle wakeRead_;
    FdHandle wakeWrite_;
    std::thread thread_;
};

} // namespace sim
