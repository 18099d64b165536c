#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <string>

// A pseudo-terminal pair standing in for a USB serial device: the station
// opens the slave by its name, the test reads the master as the board would.
class PtyPair {
public:
    PtyPair();
    ~PtyPair() { unplug(); }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    const std::string &slavePath() const { return slavePath_; }
    // The line's settings, shared by both ends.
    termios settings() const;
    // What reached the board until `count` bytes came or the deadline passed.
    std::string read(std::size_t count, std::chrono::milliseconds deadline = std::chrono::seconds(2));
    // The cable pulled: the master closed, the slave hung up.
    void unplug();

private:
    int master_ = -1;
    std::string slavePath_;
};
