#include "orders.h"

// The station's codes, as its command table numbers them.
enum {
    CodeConnect = 1,
    CodeComputer = 2,
    CodeAutonomous = 3,
    CodeDisconnect = 4,
    CodeUp = 5,
    CodeRight = 8,
    CodeStop = 9,
};

// The bridge pattern of each move, from CodeUp on.
static const uint8_t movePins[] = {PinsForward, PinsBack, PinsLeft, PinsRight};

// The station's heartbeat repeats the latched order every 20 to 1000 ms.
// A repeat is the same byte again within repeatWindow of the one before;
// four equal bytes in a row (three repeats) arm the timeout, so that an
// operator who clicks the same arrow twice is not taken for a heartbeat.
enum {
    repeatWindow = 1250,
    repeatsToArm = 3,
    shortestPeriod = 20,
};

// No byte for two and a half periods stops the motors: one late or lost
// repeat is forgiven, and the motors are still by the third period.
static uint32_t timeoutOf(uint16_t period) { return (uint32_t)period * 5 / 2; }

// The autonomous base has no sensors to steer by: it drives ahead, turns
// right on the spot, and again, for as long as it is left to itself.
enum {
    wanderAhead = 2000,
    wanderTurn = 500,
};

void baseStart(Base *base) { *base = (Base){.mode = ModeOff, .pins = PinsStill, .latched = -1, .lastByte = -1}; }

static uint8_t modeAfter(uint8_t mode, uint8_t code)
{
    switch (code) {
    case CodeConnect:
        return mode == ModeOff ? ModeCommanded : mode;
    case CodeComputer:
        return mode == ModeAutonomous ? ModeCommanded : mode;
    case CodeAutonomous:
        return mode == ModeOff ? ModeOff : ModeAutonomous;
    case CodeDisconnect:
        return ModeOff;
    default:
        return mode;
    }
}

static void sortPair(uint16_t *low, uint16_t *high)
{
    if (*low > *high) {
        const uint16_t kept = *low;
        *low = *high;
        *high = kept;
    }
}

// The middle one of the last three gaps: one repeat late, or one early
// after a late one, does not move the period.
static uint16_t middleGap(const Base *base)
{
    uint16_t a = base->gaps[0], b = base->gaps[1], c = base->gaps[2];
    sortPair(&a, &b);
    sortPair(&b, &c);
    sortPair(&a, &b);
    return b > shortestPeriod ? b : shortestPeriod;
}

// Learns the heartbeat from the byte's time. Once armed it stays on through
// changes of the order; only its timeout ends it.
static void hearBeat(Base *base, uint8_t byte, uint32_t now)
{
    const uint32_t gap = now - base->lastAt;
    const int repeat = base->lastByte == byte && gap <= repeatWindow;
    base->lastByte = byte;
    base->lastAt = now;
    if (!repeat) {
        if (!base->period)
            base->repeats = 0;
        return;
    }
    base->gaps[base->nextGap] = (uint16_t)gap;
    base->nextGap = (uint8_t)((base->nextGap + 1) % repeatsToArm);
    if (base->repeats < repeatsToArm)
        ++base->repeats;
    if (base->repeats == repeatsToArm)
        base->period = middleGap(base);
}

static void obey(Base *base, uint8_t code, uint32_t now)
{
    if (code == base->latched)
        return;
    base->latched = code;
    const uint8_t next = modeAfter(base->mode, code);
    // A wandering base is its own master until it is taken back or disconnected.
    if (next == ModeAutonomous && base->mode == ModeAutonomous)
        return;
    if (next == ModeAutonomous)
        base->wanderSince = now;
    base->mode = next;
    base->pins = next == ModeCommanded && code >= CodeUp && code <= CodeRight ? movePins[code - CodeUp] : PinsStill;
}

void baseTake(Base *base, uint8_t byte, uint32_t now)
{
    if (byte > CodeStop)
        return;
    baseTick(base, now);
    hearBeat(base, byte, now);
    obey(base, byte, now);
    baseTick(base, now);
}

static void timeOut(Base *base)
{
    base->period = 0;
    base->repeats = 0;
    if (base->mode != ModeCommanded)
        return;
    base->pins = PinsStill;
    // The next byte is a new order, the same move included.
    base->latched = -1;
}

void baseTick(Base *base, uint32_t now)
{
    if (base->period && now - base->lastAt > timeoutOf(base->period))
        timeOut(base);
    if (base->mode == ModeAutonomous)
        base->pins = (now - base->wanderSince) % (wanderAhead + wanderTurn) < wanderAhead ? PinsForward : PinsRight;
}
