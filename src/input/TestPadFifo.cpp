/*
 * Reads newline-ended commands from the FIFO named by the environment without ever blocking, and
 * plays them on the one VirtualPad it owns. pump() first drains every byte that is available into
 * pending_, then plays each whole line. An unfinished line waits in pending_ until the rest of it
 * arrives.
 */
#include "input/TestPadFifo.h"

#include "posix/LogLine.h"

#include <QList>
#include <SDL.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

std::unique_ptr<TestPadFifo> TestPadFifo::fromEnvironment()
{
    const QByteArray path = qgetenv("BASESTATION_TEST_PAD_FIFO");
    if (path.isEmpty())
        return nullptr;
    // Read and write, so that the FIFO never reads as ended between two writers.
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        logLine("cannot open the test pad FIFO %s: %s", path.constData(), std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<TestPadFifo>(new TestPadFifo(fd));
}

TestPadFifo::~TestPadFifo() { ::close(fd_); }

void TestPadFifo::pump()
{
    char buffer[512];
    ssize_t got;
    // On an empty non-blocking FIFO, read fails with EAGAIN and ends the loop; since the FIFO is
    // also open for writing, it never reads 0 for an end.
    while ((got = ::read(fd_, buffer, sizeof buffer)) > 0)
        pending_.append(buffer, got);
    qsizetype end;
    // With pending_ holding "attach\naxis le", this plays "attach" and keeps "axis le" for the
    // next pump.
    while ((end = pending_.indexOf('\n')) >= 0) {
        play(pending_.left(end).trimmed());
        pending_.remove(0, end + 1);
    }
}

void TestPadFifo::play(const QByteArray &line)
{
    const QList<QByteArray> words = line.split(' ');
    // An empty line splits into one empty word, which matches no verb and is then passed over by
    // the last branch without a log line.
    const QByteArray &verb = words.first();
    if (verb == "attach" && !pad_) {
        // The name is the whole rest of the line, so it may hold spaces. An attach while a pad
        // already exists falls through to the log line.
        const QByteArray name = line.mid(verb.size()).trimmed();
        pad_ = name.isEmpty() ? std::make_unique<VirtualPad>() : std::make_unique<VirtualPad>(QString::fromUtf8(name));
    } else if (verb == "detach") {
        pad_.reset();
    } else if (verb == "axis" && pad_ && words.size() == 3) {
        pad_->setAxis(SDL_GameControllerGetAxisFromString(words[1].constData()), words[2].toInt());
    } else if (verb == "button" && pad_ && words.size() == 3) {
        // Any value other than "1" releases the button.
        pad_->setButton(SDL_GameControllerGetButtonFromString(words[1].constData()), words[2] == "1");
    } else if (!line.isEmpty()) {
        logLine("test pad FIFO: cannot play '%s'", line.constData());
    }
}
