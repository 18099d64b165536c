// simboard: the base's board on simavr, in real time. It runs the firmware's
// ELF on a simulated ATmega328P at 16 MHz, joins the board's UART to a
// pseudo-terminal (simavr's uart_pty part) whose slave it names on standard
// output ("pty /dev/pts/N"), and stamps on the stamp file, one line each:
//   NS US pins ABCD   the bridge's inputs IN1..IN4 (PD4..PD7) changed to A B C D
//   NS US byte N      the UART was handed byte N from the line
// NS is CLOCK_MONOTONIC in nanoseconds, the clock every process shares, so a
// test can set a stamp beside the moment it wrote a byte; US is the board's
// own clock, microseconds since its power-on, which stands still while the
// host holds the simulation up (see pace): the firmware's timings are exact
// on it. SIGTERM or SIGINT ends the run; how long the host held the
// simulation up goes to standard error.

extern "C" {
#include <avr_ioport.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_time.h>
#include <uart_pty.h>

// uart_pty moves the bytes it read from the pseudo-terminal into the UART
// once a simulated millisecond, which alone would add up to a millisecond
// to every order; the part exports the function, without declaring it.
avr_cycle_count_t uart_pty_flush_timer(avr_t *avr, avr_cycle_count_t when, void *param);
}

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The board the firmware is built for: an Arduino Uno.
constexpr const char *mcuName = "atmega328p";
constexpr std::uint32_t clockHz = 16'000'000;
constexpr char bridgePort = 'D';
constexpr int bridgeShift = 4; // IN1..IN4 on PD4..PD7
// How far the simulated clock may run ahead of the wall before it waits, and
// how long a byte from the line waits at most to enter the UART.
constexpr std::uint32_t paceMicroseconds = 50;
// A host late by this much has stalled the board (see pace).
constexpr std::int64_t stallNs = 1'000'000;

std::atomic<bool> stopAsked{false};
int stampFd = -1;
avr_t *board = nullptr; // its clock for the stamps
// The wall clock's moment of the simulation's cycle 0, moved on by every
// stall of the host (see pace).
std::int64_t wallStartNs = 0;
std::int64_t largestStallNs = 0;
std::int64_t stalledNs = 0;
int lastPins = -1;

std::int64_t nanoseconds(const timespec &t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::int64_t monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return nanoseconds(t);
}

std::int64_t simulatedNs(avr_cycle_count_t cycle)
{
    return std::int64_t(cycle / clockHz) * 1'000'000'000 + std::int64_t(cycle % clockHz) * 1'000'000'000 / clockHz;
}

void stamp(const char *what, const char *value)
{
    const avr_cycle_count_t cycle = board ? board->cycle : 0;
    char line[80];
    const int length = std::snprintf(line, sizeof line, "%lld %lld %s %s\n", (long long)monotonicNs(),
                                     (long long)(simulatedNs(cycle) / 1000), what, value);
    if (write(stampFd, line, size_t(length)) != length)
        std::perror("simboard: stamp file");
}

// Holds the simulation back until the wall clock reaches `cycle`. A host
// that was late by less than a stall only delays a few steps, which run on at
// once. After a stall the board has stood still for that time, as if frozen:
// it does not race to catch up, which would squeeze the time between the
// bytes that came meanwhile and make silences that the line never had.
void pace(avr_cycle_count_t cycle)
{
    const std::int64_t due = wallStartNs + simulatedNs(cycle);
    const std::int64_t late = monotonicNs() - due;
    if (late >= stallNs) {
        wallStartNs += late;
        stalledNs += late;
        largestStallNs = std::max(largestStallNs, late);
    }
    if (late >= 0)
        return;
    const timespec until{time_t(due / 1'000'000'000), long(due % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !stopAsked)
        ;
}

// Paces the simulation, and hands the line's bytes to the UART as soon as they came.
avr_cycle_count_t paceTimer(avr_t *avr, avr_cycle_count_t when, void *line)
{
    pace(when);
    uart_pty_flush_timer(avr, when, line);
    return when + avr_usec_to_cycles(avr, paceMicroseconds);
}

// A sleeping core skips to its next timer at once; the wall clock must get there too.
void paceSleep(avr_t *avr, avr_cycle_count_t howLong) { pace(avr->cycle + howLong); }

void stampPins(std::uint32_t port)
{
    const int pins = int(port >> bridgeShift) & 0xF;
    if (pins == lastPins)
        return;
    lastPins = pins;
    char bits[5] = {};
    for (int i = 0; i < 4; ++i)
        bits[i] = pins & (1 << i) ? '1' : '0';
    stamp("pins", bits);
}

void onPort(avr_irq_t *, std::uint32_t value, void *) { stampPins(value); }

void onByte(avr_irq_t *, std::uint32_t value, void *)
{
    char text[8];
    std::snprintf(text, sizeof text, "%u", unsigned(value & 0xFF));
    stamp("byte", text);
}

void askStop(int) { stopAsked = true; }

// The board with the firmware loaded, paced to the wall clock; null, said
// on standard error, when the ELF or the microcontroller cannot be had.
avr_t *powerOn(const char *elf, elf_firmware_t &firmware)
{
    if (elf_read_firmware(elf, &firmware) != 0) {
        std::fprintf(stderr, "simboard: cannot read the firmware %s\n", elf);
        return nullptr;
    }
    avr_t *avr = avr_make_mcu_by_name(mcuName);
    if (!avr || avr_init(avr) != 0) {
        std::fprintf(stderr, "simboard: simavr has no %s\n", mcuName);
        return nullptr;
    }
    firmware.frequency = clockHz;
    avr_load_firmware(avr, &firmware);
    avr->sleep = paceSleep;
    board = avr;
    return avr;
}

} // namespace

// simavr frees neither its interrupt lines nor what it read from the ELF;
// they live as long as the board, the whole run. A sanitizer build of this
// program asks LeakSanitizer to leave them out.
extern "C" const char *__lsan_default_suppressions() { return "leak:libsimavr.so\n"; }

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: simboard FIRMWARE.elf STAMP-FILE\n");
        return 2;
    }
    stampFd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (stampFd < 0) {
        std::perror(argv[2]);
        return 2;
    }
    elf_firmware_t firmware{};
    avr_t *avr = powerOn(argv[1], firmware);
    if (!avr)
        return 2;

    static uart_pty_t line; // its thread runs until the process ends, past main
    uart_pty_init(avr, &line);
    uart_pty_connect(&line, '0');
    avr_irq_register_notify(line.irq + IRQ_UART_PTY_BYTE_OUT, onByte, nullptr);
    avr_irq_register_notify(avr_io_getirq(avr, AVR_IOCTL_IOPORT_GETIRQ(bridgePort), IOPORT_IRQ_PIN_ALL), onPort,
                            nullptr);

    struct sigaction stop {};
    stop.sa_handler = askStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);

    stampPins(0);
    std::printf("pty %s\n", line.pty.slavename);
    std::fflush(stdout);

    wallStartNs = monotonicNs();
    avr_cycle_timer_register_usec(avr, paceMicroseconds, paceTimer, &line);
    int state = cpu_Running;
    while (!stopAsked && state != cpu_Done && state != cpu_Crashed)
        state = avr_run(avr);
    // Not uart_pty_stop: its thread can miss the signal meant to end it and
    // never return; the pseudo-terminal's thread ends with the process.
    board = nullptr;
    avr_terminate(avr);
    std::free(avr);
    std::free(firmware.flash);
    std::fprintf(stderr, "simboard: held up by the host for %.3f ms in all, %.3f ms at most\n", double(stalledNs) / 1e6,
                 double(largestStallNs) / 1e6);
    return state == cpu_Crashed ? 1 : 0;
}
