// The stop policy on its own, driven by a clock of the test's: every stop
// the station makes by itself, from each role, more than once in a run.
#include "safety/StopPolicy.h"
#include "base/CommandCodes.h"
#include "base/SendToBase.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = StopPolicy::Clock;
using Bytes = std::vector<std::uint8_t>;

// The panel and the link as the policy reads them, and what it asked for:
// the stops it wrote to this station's port (in `port`), and the orders it
// relayed to the server.
class Station final : public StopPolicy::Station {
public:
    bool connected = true, computerMode = false, networkMode = true, client = true, server = false;
    bool keyboard = true;
    bool linkUp = true;
    bool pending = false;
    int attempts = 0;
    std::uint8_t relayedLast = 0;
    std::vector<std::uint8_t> relayed;
    std::vector<QString> memo;

    bool steersOwnBase() const override { return connected && computerMode; }
    bool relaysToServer() const override { return connected && networkMode && client; }
    bool servesClient() const override { return connected && networkMode && server; }
    bool keyboardSteering() const override { return keyboard; }
    std::uint8_t lastRelayed() const override { return relayedLast; }
    bool sendPending() const override { return pending; }
    void stopOwnBase(const OrderCause &cause) override { SendToBase(CodeStop, cause); }
    std::optional<QString> relayQuietly(std::uint8_t code, const OrderCause &) override
    {
        ++attempts;
        if (!linkUp)
            return QStringLiteral("La connection a échoué");
        relayed.push_back(code);
        relayedLast = code;
        return std::nullopt;
    }
    void showMemoLine(const QString &line) override { memo.push_back(line); }
    void policyChanged() override {}

    std::vector<std::uint8_t> takeRelayed() { return std::exchange(relayed, {}); }
};

class StopPolicyTest : public testing::Test {
public: // table rows act on the fixture
    StopPolicyTest() { policy.setSafeStop(true); }

    // The client branch of a tick with the code held: it relays the code
    // when it changed, as the window's does.
    void tick(std::uint8_t held)
    {
        policy.tickSteered(held);
        if (held != station.relayedLast) {
            station.relayed.push_back(held);
            station.relayedLast = held;
            policy.relayEnded(held, true);
        }
    }
    // Ticks at 60 Hz for the given time, the policy's timers due as they come.
    void hold(std::uint8_t held, Clock::duration span)
    {
        for (const Clock::time_point end = now + span; now < end; now += 16ms) {
            tick(held);
            policy.poll();
        }
    }
    // Time passes without a tick: the window lost the focus, a box is open.
    void idle(Clock::duration span)
    {
        for (const Clock::time_point end = now + span; now < end; now += 10ms)
            policy.poll();
    }

    RecordingPort port;
    Station station;
    Clock::time_point now = Clock::time_point() + 1h;
    StopPolicy policy{station, [this] { return now; }};
};

long count(const std::vector<std::uint8_t> &codes, std::uint8_t code)
{
    return std::count(codes.begin(), codes.end(), code);
}

// The repeater's rule as a table of events: what a client relays after each.
TEST_F(StopPolicyTest, AClientRepeatsOnlyTheMoveItsOperatorStillHolds)
{
    struct Step {
        const char *what;
        std::function<void(StopPolicyTest &)> event;
        Bytes relayed; // after the event, in order
    };
    const auto held = [](std::uint8_t code, Clock::duration span) {
        return [=](StopPolicyTest &t) { t.hold(code, span); };
    };
    const Step steps[] = {
        {"Left held 1 s: the move, then a repeat every 200 ms", held(CodeLeft, 1000ms), {7, 7, 7, 7, 7}},
        {"released: one stop, and a stop is not repeated", held(CodeStop, 1000ms), {9}},
        {"Left again", held(CodeLeft, 100ms), {7}},
        {"ticks stop (focus lost, box open): no repeat", [](StopPolicyTest &t) { t.idle(1000ms); }, {}},
        {"ticks again, Left still held: repeats resume", held(CodeLeft, 450ms), {7, 7, 7}},
        {"keyboard steering off: one stop, then nothing",
         [](StopPolicyTest &t) {
             t.station.keyboard = false;
             t.policy.panelChanged();
             t.idle(1000ms);
         },
         {9}},
        {"on again, Left held",
         [](StopPolicyTest &t) {
             t.station.keyboard = true;
             t.policy.panelChanged();
             t.hold(CodeLeft, 250ms);
         },
         {7, 7}},
        {"a send in progress: no repeat overlaps it",
         [](StopPolicyTest &t) {
             t.station.pending = true;
             t.hold(CodeLeft, 500ms);
             t.station.pending = false;
         },
         {}},
        {"disconnected: one stop",
         [](StopPolicyTest &t) {
             t.station.connected = false;
             t.policy.panelChanged();
             t.idle(500ms);
         },
         {9}},
        {"a second time: connected, Left, disconnected",
         [](StopPolicyTest &t) {
             t.station.connected = true;
             t.policy.panelChanged();
             t.hold(CodeLeft, 100ms);
             t.station.connected = false;
             t.policy.panelChanged();
             t.idle(500ms);
         },
         {7, 9}},
        {"another role: one stop",
         [](StopPolicyTest &t) {
             t.station.connected = true;
             t.policy.panelChanged();
             t.hold(CodeLeft, 100ms);
             t.station.client = false;
             t.policy.panelChanged();
             t.idle(500ms);
         },
         {7, 9}},
        {"the window closed while a move is relayed: one stop",
         [](StopPolicyTest &t) {
             t.station.client = true;
             t.policy.panelChanged();
             t.hold(CodeLeft, 100ms);
             t.policy.windowClosing();
             t.idle(500ms);
         },
         {7, 9}},
    };
    for (const Step &step : steps) {
        step.event(*this);
        EXPECT_EQ(station.takeRelayed(), step.relayed) << step.what;
    }
}

TEST_F(StopPolicyTest, AfterAFailedSendNothingIsRepeatedUntilATickSeesTheMoveHeldAgain)
{
    hold(CodeLeft, 100ms);
    station.takeRelayed();
    station.linkUp = false;
    now += 300ms;
    policy.tickSteered(CodeLeft);
    policy.poll(); // the repeat is due, and fails
    EXPECT_EQ(station.takeRelayed(), Bytes{});
    station.linkUp = true;
    now += 50ms;
    policy.poll(); // the tick that saw it held came before the failure
    EXPECT_EQ(station.takeRelayed(), Bytes{});
    hold(CodeLeft, 300ms);
    EXPECT_GE(count(station.takeRelayed(), CodeLeft), 1) << "held again: the repeats resume";
}

TEST_F(StopPolicyTest, AFailedStopIsTriedAgainABoundedNumberOfTimes)
{
    for (int run = 0; run < 2; ++run) {
        hold(CodeLeft, 100ms);
        station.takeRelayed();
        station.linkUp = false;
        station.keyboard = false;
        station.attempts = 0;
        policy.panelChanged();
        EXPECT_TRUE(policy.stopOwed());
        idle(2000ms);
        EXPECT_FALSE(policy.stopOwed());
        EXPECT_EQ(station.attempts, StopPolicy::stopTries);
        station.linkUp = true;
        station.keyboard = true;
        policy.panelChanged();
    }
    // The link comes back before the tries are spent: the stop goes out.
    hold(CodeLeft, 100ms);
    station.takeRelayed();
    station.linkUp = false;
    policy.applicationDeactivated();
    now += StopPolicy::repeatPeriod;
    station.linkUp = true;
    policy.poll();
    EXPECT_EQ(station.takeRelayed(), Bytes{9});
    EXPECT_FALSE(policy.stopOwed());
}

// A move whose reply never came may have reached the server: each way out
// of control still stops it, though a stop was the last order acknowledged.
TEST_F(StopPolicyTest, AMoveThatWentUnansweredIsStoppedOnEachWayOutOfControl)
{
    struct WayOut {
        const char *what;
        std::function<void(StopPolicyTest &)> event;
    };
    const WayOut waysOut[] = {
        {"Souris",
         [](StopPolicyTest &t) {
             t.station.keyboard = false;
             t.policy.panelChanged();
             t.station.keyboard = true;
             t.policy.panelChanged();
         }},
        {"focus lost", [](StopPolicyTest &t) { t.policy.applicationDeactivated(); }},
        {"window closed", [](StopPolicyTest &t) { t.policy.windowClosing(); }},
    };
    for (const WayOut &wayOut : waysOut) {
        hold(CodeStop, 100ms);
        station.takeRelayed();
        policy.moveGoingOut();
        policy.relayEnded(CodeLeft, false);
        wayOut.event(*this);
        EXPECT_EQ(station.takeRelayed(), Bytes{9}) << wayOut.what;
        wayOut.event(*this);
        EXPECT_EQ(station.takeRelayed(), Bytes{}) << wayOut.what << ": once the stop is acknowledged, no other";
    }
}

TEST_F(StopPolicyTest, WithoutTheSafeStopNothingIsRepeatedNorStopped)
{
    policy.setSafeStop(false);
    hold(CodeLeft, 1000ms);
    station.keyboard = false;
    policy.panelChanged();
    policy.applicationDeactivated();
    policy.windowClosing();
    idle(500ms);
    EXPECT_EQ(station.takeRelayed(), Bytes{7});
    EXPECT_EQ(port.take(), Bytes{});
}

// This station's own port: steering left, by each way, stops a move once.
TEST_F(StopPolicyTest, AStationLeftWhileSteeringItsOwnBaseStopsIt)
{
    station.networkMode = false;
    station.computerMode = true;
    policy.panelChanged();
    for (int run = 0; run < 2; ++run) {
        SendToBase(CodeLeft, {OrderSource::Keyboard, {}, {}, {}});
        port.take();
        policy.applicationDeactivated();
        EXPECT_EQ(port.take(), Bytes{9}) << "focus lost";
        SendToBase(CodeLeft, {OrderSource::Keyboard, {}, {}, {}});
        station.keyboard = false;
        policy.panelChanged();
        EXPECT_EQ(port.take(), (Bytes{7, 9})) << "Souris";
        station.keyboard = true;
        policy.panelChanged();
        SendToBase(CodeLeft, {OrderSource::Button, "<", {}, {}});
        policy.windowClosing();
        EXPECT_EQ(port.take(), (Bytes{7, 9})) << "window closed";
    }
}

class ServingPolicy : public StopPolicyTest {
protected:
    ServingPolicy()
    {
        station.client = false;
        station.server = true;
        policy.setLinkTimeout(500ms);
    }

    // A client's order, as the window obeys it.
    bool receive(quint32 peer, std::uint8_t code, Clock::time_point acceptedAt)
    {
        policy.heard(peer);
        if (isMovingCode(code) && policy.judgeMove(acceptedAt) != StopPolicy::MoveVerdict::Obey)
            return false;
        SendToBase(code, {OrderSource::Relayed, {}, "10.0.0.2", "Tarvel_"});
        policy.receivedOrderWritten(peer, QStringLiteral("Tarvel_"), code);
        return true;
    }

    static constexpr quint32 driver = 0x0200000A, third = 0x0300000A;
};

TEST_F(ServingPolicy, OnlyTheDriverKeepsTheLinkAliveAndItsSilenceStopsTheBase)
{
    for (int run = 0; run < 2; ++run) {
        EXPECT_TRUE(receive(driver, CodeLeft, now));
        port.take();
        // A third host chats every 100 ms: it is not the driver.
        for (int i = 0; i < 4; ++i) {
            idle(100ms);
            policy.heard(third);
        }
        idle(120ms);
        EXPECT_EQ(port.take(), Bytes{9});
        EXPECT_EQ(station.memo.back(), QString::fromUtf8("Liaison perdue : arrêt de la base"));
        idle(1s); // the next move is fresh
    }
}

TEST_F(ServingPolicy, TheDriversRepeatsKeepItDrivingAndAStopEndsTheWatch)
{
    receive(driver, CodeLeft, now);
    for (int i = 0; i < 10; ++i) {
        idle(200ms);
        receive(driver, CodeLeft, now);
    }
    receive(driver, CodeStop, now);
    idle(1000ms);
    EXPECT_EQ(count(port.take(), 9), 1) << "the driver's own stop, nothing more";
}

TEST_F(ServingPolicy, AfterAStopForALostLinkOnlyAFreshMoveIsObeyed)
{
    const Clock::time_point before = now;
    receive(driver, CodeLeft, now);
    idle(600ms);
    port.take();
    EXPECT_FALSE(receive(driver, CodeLeft, now)) << "within a repeat period of the stop";
    EXPECT_TRUE(receive(driver, CodeStop, before)) << "a stop is always obeyed";
    now += StopPolicy::repeatPeriod;
    EXPECT_FALSE(receive(driver, CodeLeft, before)) << "on a connection accepted before the stop";
    EXPECT_TRUE(receive(driver, CodeLeft, now - 1ms));
    EXPECT_TRUE(receive(driver, CodeRight, before)) << "fresh again once a fresh move came";
}

TEST_F(ServingPolicy, TheOperatorsLockRefusesMovesButNotStopsUntilLifted)
{
    policy.lockOut();
    EXPECT_FALSE(receive(driver, CodeLeft, now));
    EXPECT_TRUE(receive(driver, CodeStop, now));
    policy.unlock();
    EXPECT_TRUE(receive(driver, CodeLeft, now));
}

TEST_F(ServingPolicy, TwoClientsDrivingAreToldOnceUntilOneDrivesAlone)
{
    policy.setLinkTimeout(0ms);
    receive(driver, CodeLeft, now);
    now += 1s;
    receive(third, CodeRight, now);
    now += 1s;
    receive(driver, CodeLeft, now);
    ASSERT_EQ(station.memo.size(), 1u);
    EXPECT_EQ(station.memo[0], QString::fromUtf8("Deux clients commandent la base : Tarvel_ (10.0.0.2), "
                                                 "Tarvel_ (10.0.0.3)"));
    for (int i = 0; i < 8; ++i) {
        now += 1s;
        receive(driver, CodeLeft, now);
    }
    receive(third, CodeRight, now);
    EXPECT_EQ(station.memo.size(), 2u) << "news again after the driver drove alone";
}

// How long the station stood still (no timer ran), against a link timeout
// of 500 ms: past it, the station stops its base and the move queued meanwhile
// is stale, again at the next freeze; within it, nothing happened.
struct Freeze {
    std::chrono::milliseconds span;
    bool stoodStill;
};

void PrintTo(const Freeze &freeze, std::ostream *out) { *out << freeze.span.count() << " ms"; }

class StoodStill : public ServingPolicy, public testing::WithParamInterface<Freeze> {};

TEST_P(StoodStill, PastTheLinkTimeoutTheBaseIsStoppedAndTheQueuedMoveIsStale)
{
    const Freeze freeze = GetParam();
    for (int run = 0; run < 2; ++run) {
        receive(driver, CodeLeft, now);
        const Clock::time_point queued = now + 300ms;
        port.take();
        now += freeze.span;
        // The first thing it does on waking is a message queued meanwhile.
        EXPECT_EQ(receive(driver, CodeLeft, queued), !freeze.stoodStill) << "run " << run;
        EXPECT_EQ(port.take(), freeze.stoodStill ? Bytes{9} : Bytes{7}) << "run " << run;
        const std::vector<QString> told(freeze.stoodStill ? run + 1 : 0,
                                        QString::fromUtf8("Station figée : arrêt de la base"));
        EXPECT_EQ(station.memo, told) << "run " << run;
        receive(driver, CodeStop, now);
        idle(1s); // the next move is fresh
    }
}

INSTANTIATE_TEST_SUITE_P(Freezes, StoodStill,
                         testing::Values(Freeze{2000ms, true}, Freeze{700ms, true}, Freeze{450ms, false}),
                         [](const auto &info) { return std::to_string(info.param.span.count()) + "ms"; });

} // namespace
