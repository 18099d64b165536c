// Senders that all send at the same moment, as several stations or scripts
// may: the time from the start of each send to its reply, over many bursts.
// A connection that finds the listen queue full waits a second for its
// client's retry, which is what this looks for.
//   bench_burst [SENDERS [BURSTS]]

#include "net/SocketIo.h"
#include "net/TNMMSGServ.h"
#include "net/WireFormat.h"
#include "tests/net/PlainSockets.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

const QByteArray message = plain::message("ABC", "COM::9");

// Milliseconds from the burst's start to this sender's reply; negative on failure.
double sendOnce(quint16 port, Clock::time_point start)
{
    FdHandle fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = plain::loopback(port);
    char reply[wire::replySize];
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || socketio::writeAll(fd.get(), message) != 0 || !socketio::readInto(fd.get(), reply, wire::replySize))
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::vector<double> burst(quint16 port, int senders)
{
    std::vector<double> delays(senders);
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    Clock::time_point start;
    std::vector<std::thread> threads;
    for (int i = 0; i < senders; ++i) {
        threads.emplace_back([&, i] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            delays[i] = sendOnce(port, start);
        });
    }
    while (ready < senders)
        std::this_thread::yield();
    start = Clock::now();
    go = true;
    for (std::thread &thread : threads)
        thread.join();
    return delays;
}

double at(const std::vector<double> &sorted, double fraction)
{
    return sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int senders = argc > 1 ? std::atoi(argv[1]) : 20;
    const int bursts = argc > 2 ? std::atoi(argv[2]) : 100;
    TNMMSGServ server(0);
    std::atomic<long> delivered{0};
    server.OnMSG = [&](QObject *, const QString &, const QString &) { ++delivered; };

    std::vector<double> delays;
    int failed = 0;
    std::thread client([&] {
        for (int b = 0; b < bursts; ++b) {
            for (const double delay : burst(server.listeningPort(), senders))
                delay < 0 ? ++failed : (delays.push_back(delay), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the burst's connections close
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    client.join();

    std::sort(delays.begin(), delays.end());
    const auto late = std::count_if(delays.begin(), delays.end(), [](double d) { return d > 100; });
    std::printf("%d bursts of %d senders: %zu replies, %d failed, %ld delivered\n", bursts, senders, delays.size(),
                failed, long(delivered));
    std::printf("send to reply: median %.2f ms, 90%% %.2f ms, 99%% %.2f ms, max %.2f ms; %ld over 100 ms\n",
                at(delays, 0.5), at(delays, 0.9), at(delays, 0.99), delays.back(), long(late));
    return 0;
}
