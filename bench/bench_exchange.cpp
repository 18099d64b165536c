// One message exchange, side by side in one run: a real station window that
// is connected, in network mode and "Serveur"; the station's message server
// alone, with a handler that does what the station's does short of the
// window; and two minimal servers, one that starts a thread per connection
// and one with a pool of threads. The same plain client, batches that take
// turns between the servers, and the median time per exchange of each. The
// station's server alone runs twice, the second time with the allow list's
// check first in its handler, as a station given --allow makes it on every
// message (sixteen entries, the client's last).
//   bench_exchange [ROUNDS [BATCH]]
// Under Xvfb with QT_QPA_PLATFORM=xcb the station draws to a real X server.

#include "Unit1/Form1.h"
#include "app/PortSpec.h"
#include "app/TApplication.h"
#include "base/BasePort.h"
#include "base/PortBackend.h"
#include "bench/AllowLists.h"
#include "bench/ReferenceServers.h"
#include "net/ChatLine.h"
#include "net/CommandMessage.h"
#include "net/ServedConnection.h"
#include "net/SocketIo.h"
#include "net/TNMMSGServ.h"
#include "net/WireFormat.h"
#include "tests/net/PlainSockets.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

struct Message {
    const char *what;
    QByteArray name;
    QByteArray text;
};
const Message messages[] = {
    {"command", "ABC", "COM::5"},
    {"chat line", "ABC", "bonjour, la base avance bien"},
};

struct Target {
    const char *what;
    quint16 port;
};

// What any copy's client does: two writes, the reply, the close.
bool exchange(quint16 port, const Message &message)
{
    const sockaddr_in address = plain::loopback(port);
    FdHandle fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    char reply[wire::replySize];
    return socketio::writeAll(fd.get(), wire::countedField(message.name)) == 0
           && socketio::writeAll(fd.get(), wire::countedField(message.text)) == 0
           && socketio::readInto(fd.get(), reply, wire::replySize);
}

double microsecondsPerExchange(quint16 port, const Message &message, int batch)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) {
        if (!exchange(port, message)) {
            std::fprintf(stderr, "bench_exchange: an exchange failed\n");
            std::exit(1);
        }
    }
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / batch;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The port of the servers alone. SendToBase is not theirs to call: it tells
// the window's title of every order, and the title's timer belongs to the
// window's thread, not to the thread these servers run on.
const std::unique_ptr<PortBackend> alonePort = openPort("none").port;

// What the station's handler does, short of the panel's state, the memo and
// the window's listeners to the port.
void handleAsTheStationDoes(QObject *, const QString &sFrom, const QString &sMsg)
{
    if (!isCommandMessage(sMsg)) {
        const QString line = chatLine(sFrom, sMsg);
        Q_UNUSED(line);
        return;
    }
    if (const auto code = receivedCommandCode(sMsg))
        alonePort->write(*code);
}

const AllowList sixteenNetworks = allowListEndingWithLoopback(16);

void handleIfAllowed(QObject *sender, const QString &sFrom, const QString &sMsg)
{
    if (sixteenNetworks.allows(static_cast<ServedConnection *>(sender)->peerIpv4()))
        handleAsTheStationDoes(sender, sFrom, sMsg);
}

void report(const Message &message, const std::vector<Target> &targets, const std::vector<std::vector<double>> &times)
{
    std::printf("%s (%zu batches each):\n", message.what, times.front().size());
    std::vector<double> medians;
    for (size_t t = 0; t < targets.size(); ++t) {
        medians.push_back(median(times[t]));
        std::printf("  %-26s %8.1f us per exchange\n", targets[t].what, medians.back());
    }
    // The last two are the references.
    for (size_t t = 0; t + 2 < targets.size(); ++t)
        std::printf("  %-26s %6.2f x thread per connection, %6.2f x pooled\n", targets[t].what,
                    medians[t] / medians[targets.size() - 2], medians[t] / medians[targets.size() - 1]);
}

void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    const int batch = argc > 2 ? std::atoi(argv[2]) : 200;

    const PortOpenResult port = openPort("none");
    BasePort basePort(port.port.get());
    TApplication app(argc, argv);
    TForm1 station(basePort, 0);
    station.show();
    station.activateWindow();
    if (!QTest::qWaitForWindowActive(&station))
        std::fprintf(stderr, "bench_exchange: the window did not become active; its frame tick stays still\n");
    click(station.Button1);
    click(station.RadioButton5);
    click(station.RadioButton1);
    // Its own thread and event loop, so that the window's frames weigh on the station alone.
    QThread aloneThread;
    QObject aloneAnchor;
    aloneAnchor.moveToThread(&aloneThread);
    aloneThread.start();
    std::unique_ptr<TNMMSGServ> alone;
    std::unique_ptr<TNMMSGServ> checked;
    QMetaObject::invokeMethod(
        &aloneAnchor,
        [&] {
            alone = std::make_unique<TNMMSGServ>(0);
            alone->OnMSG = handleAsTheStationDoes;
            checked = std::make_unique<TNMMSGServ>(0);
            checked->OnMSG = handleIfAllowed;
        },
        Qt::BlockingQueuedConnection);
    const ThreadPerConnectionServer threadPerConnection;
    const PooledServer pooled;

    const std::vector<Target> targets = {
        {"station window", station.NMMSGServ->listeningPort()},
        {"station's server alone", alone->listeningPort()},
        {"same, with --allow's check", checked->listeningPort()},
        {"thread per connection", threadPerConnection.port()},
        {"pooled", pooled.port()},
    };
    std::thread client([&] {
        for (const Message &message : messages) {
            std::vector<std::vector<double>> times(targets.size());
            for (int round = 0; round < rounds; ++round)
                for (size_t t = 0; t < targets.size(); ++t)
                    times[t].push_back(microsecondsPerExchange(targets[t].port, message, batch));
            report(message, targets, times);
        }
        std::fflush(stdout);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = app.exec();
    client.join();
    QMetaObject::invokeMethod(
        &aloneAnchor,
        [&] {
            alone.reset();
            checked.reset();
        },
        Qt::BlockingQueuedConnection);
    aloneThread.quit();
    aloneThread.wait();
    return status;
}
