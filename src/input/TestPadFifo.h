#pragma once

#include "input/VirtualPad.h"

#include <QByteArray>

#include <memory>

// A test seam, for the end-to-end runs and nothing else: when the
// environment variable BASESTATION_TEST_PAD_FIFO names a FIFO, the direction
// input reads lines from it at every sample and plays them on a virtual pad
// of its own, so that a test outside the process drives the station's real
// pad path (SDL's mapping, hot-plug events, the enable and stop buttons).
// The lines:
//   attach [NAME]        a pad comes in (one at a time)
//   detach               it goes away
//   axis AXIS VALUE      an SDL axis name (leftx, lefty...), -32768 to 32767
//   button BUTTON 0|1    an SDL button name (a, b, leftshoulder, dpup...)
class TestPadFifo {
public:
    // The seam when the variable is set and names a FIFO that opens; null otherwise.
    static std::unique_ptr<TestPadFifo> fromEnvironment();
    ~TestPadFifo();
    TestPadFifo(const TestPadFifo &) = delete;
    TestPadFifo &operator=(const TestPadFifo &) = delete;

    // Plays the whole lines that arrived since the last call.
    void pump();

private:
    explicit TestPadFifo(int fd) : fd_(fd) {}
    void play(const QByteArray &line);

    int fd_;
    QByteArray pending_;
    std::unique_ptr<VirtualPad> pad_;
};
