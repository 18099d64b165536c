#pragma once

#include <stdint.h>

// What the base does with the one-byte orders it is given, apart from the
// hardware: the main loop feeds it the bytes and the time and puts its
// pattern on the bridge's inputs. Times are milliseconds since power-on.

// The bridge's inputs as one pattern: bit 0 is IN1, bit 3 is IN4. IN1/IN2
// drive the left motor, IN3/IN4 the right one; IN1 (IN3) high alone turns
// that wheel forward, IN2 (IN4) high alone backward.
enum {
    PinsStill = 0x0,   // 0000: every input low, both motors free
    PinsForward = 0x5, // IN1 and IN3: both wheels forward
    PinsBack = 0xA,    // IN2 and IN4: both wheels back
    PinsLeft = 0x6,    // IN2 and IN3: left wheel back, right forward, a spin on the spot
    PinsRight = 0x9,   // IN1 and IN4: left wheel forward, right back
};

enum BaseMode { ModeOff, ModeCommanded, ModeAutonomous };

typedef struct {
    uint8_t mode;
    uint8_t pins;
    int16_t latched; // the last order taken; -1 before the first and after a timeout
    uint32_t wanderSince;
    // The heartbeat: the same byte again and again, a station that says it lives.
    int16_t lastByte; // -1 before the first
    uint32_t lastAt;
    uint8_t repeats;  // how many times in a row lastByte came again, up to repeatsToArm
    uint16_t gaps[3]; // the latest gaps between those repeats
    uint8_t nextGap;  // where the next gap goes in gaps
    uint16_t period;  // the heartbeat's period; 0 while there is none
} Base;

// The motors still, disconnected, no heartbeat: the state at power-on.
void baseStart(Base *base);
// Takes one byte from the line at `now`.
void baseTake(Base *base, uint8_t byte, uint32_t now);
// Moves the time on to `now`: the heartbeat's timeout, the wandering pattern.
void baseTick(Base *base, uint32_t now);
