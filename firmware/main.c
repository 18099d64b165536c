// The base's board: an ATmega328P at 16 MHz (an Arduino Uno) that takes the
// station's one-byte orders on its UART and drives a dual H-bridge on PD4..PD7.

#include "orders.h"

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <avr/wdt.h>
#include <util/atomic.h>
#include <util/setbaud.h>

// IN1..IN4 of the bridge on PD4..PD7 (the Uno's pins 4 to 7).
enum { bridgeShift = 4, bridgeMask = 0xF << bridgeShift };

// Bytes from the UART's interrupt to the main loop; a power of two.
enum { inboxSize = 16 };
static volatile uint8_t inbox[inboxSize];
static volatile uint8_t inboxHead, inboxTail;

static volatile uint32_t milliseconds;

ISR(USART_RX_vect)
{
    const uint8_t byte = UDR0;
    const uint8_t next = (inboxHead + 1) & (inboxSize - 1);
    if (next == inboxTail) // full: the newest order says more than the oldest
        inboxTail = (inboxTail + 1) & (inboxSize - 1);
    inbox[inboxHead] = byte;
    inboxHead = next;
}

ISR(TIMER0_COMPA_vect) { ++milliseconds; }

static void startUart(void)
{
    UBRR0H = UBRRH_VALUE;
    UBRR0L = UBRRL_VALUE;
#if USE_2X
    UCSR0A |= _BV(U2X0);
#else
    UCSR0A &= ~_BV(U2X0);
#endif
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00); // 8N1
    UCSR0B = _BV(RXEN0) | _BV(RXCIE0);
}

// Timer 0 in CTC mode: 16 MHz / 64 / 250 = one interrupt a millisecond.
static void startClock(void)
{
    TCCR0A = _BV(WGM01);
    OCR0A = F_CPU / 64 / 1000 - 1;
    TIMSK0 = _BV(OCIE0A);
    TCCR0B = _BV(CS01) | _BV(CS00);
}

static uint32_t now(void)
{
    uint32_t ms;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE) { ms = milliseconds; }
    return ms;
}

static int takeByte(uint8_t *byte)
{
    int taken = 0;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        if (inboxTail != inboxHead) {
            *byte = inbox[inboxTail];
            inboxTail = (inboxTail + 1) & (inboxSize - 1);
            taken = 1;
        }
    }
    return taken;
}

// Sleeps until the next interrupt unless a byte came meanwhile; interrupts
// are enabled again by the very instruction before the sleep, so none is
// missed between the check and the sleep.
static void idle(void)
{
    cli();
    if (inboxTail == inboxHead) {
        sleep_enable();
        sei();
        sleep_cpu();
        sleep_disable();
    }
    sei();
}

int main(void)
{
    // A firmware that hangs is reset by the watchdog, which leaves the pins
    // as inputs: the bridge's pull-downs (see README.md) hold the motors still.
    MCUSR = 0;
    wdt_enable(WDTO_250MS);
    PORTD &= ~bridgeMask;
    DDRD |= bridgeMask;
    set_sleep_mode(SLEEP_MODE_IDLE);
    startUart();
    startClock();
    sei();

    Base base;
    baseStart(&base);
    for (;;) {
        uint8_t byte;
        while (takeByte(&byte))
            baseTake(&base, byte, now());
        baseTick(&base, now());
        // One write: the four inputs change together, never through a mixed pattern.
        PORTD = (PORTD & ~bridgeMask) | (uint8_t)(base.pins << bridgeShift);
        wdt_reset();
        idle();
    }
}
