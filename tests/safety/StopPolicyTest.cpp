// The stop policy on its own, driven by a clock of the test's: every stop
// the station makes by itself, from each role, more than once in a run.
#include "safety/StopPolicy.h"
#include "base/BasePort.h"
#include "base/CommandCodes.h"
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
    explicit Station(BasePort &port) : port_(port) {}

    bool connected = true, computerMode = false, networkMode = true, client = true, server = false;
    bool keyboard = true;
    bool linkUp = true;
    bool pending = false;
    bool moveMayStand = false; // the relay's own record, which the relay's tests cover
    int attempts = 0;
    std::uint8_t relayedLast = 0;
    std::vector<std::uint8_t> relayed;
    std::vector<QString> memo;
    StopPolicy *policy = nullptr;

    bool steersOwnBase() const override { return connected && computerMode; }
    bool relaysToServer() const override { return connected && networkMode && client; }
    bool servesClient() const override { return connected && networkMode && server; }
    bool keyboardSteering() const override { return keyboard; }
    std::uint8_t lastRelayed() const override { return relayedLast; }
    bool sendPending() const override { return pending; }
    bool relayedMoveMayStand() const override { return moveMayStand || isMovingCode(relayedLast); }
    void stopOwnBase(const OrderCause &cause) override { port_.send(CodeStop, cause); }
    std::optional<QString> relayStop(const OrderCause &) override { return relay(CodeStop); }
    std::optional<QString> repeatMove(std::uint8_t code) override { return relay(code); }
    // As the relay does: the policy hears of every relay's end.
    std::optional<QString> relay(std::uint8_t code)
    {
        ++attempts;
        if (!linkUp) {
            policy->noteRelay(code, false);
            return QStringLiteral("La connection a échoué");
        }
        relayed.push_back(code);
        relayedLast = code;
        moveMayStand = isMovingCode(code);
        policy->noteRelay(code, true);
        return std::nullopt;
    }
    void showMemoLine(const QString &line) override { memo.push_back(line); }
    void policyChanged() override {}

    std::vector<std::uint8_t> takeRelayed() { return std::exchange(relayed, {}); }

private:
    BasePort &port_;
};

class StopPolicyTest : public testing::Test {
public: // table rows act on the fixture
    StopPolicyTest()
    {
        station.policy = &policy;
        policy.setSafeStop(true);
    }

    // The client branch of a tick with the code held: it relays the code
    // when it changed, as the window's does.
    void tick(std::uint8_t held)
    {
        policy.tickSteered(held);
        if (held != station.relayedLast) {
            station.relayed.push_back(held);
            station.relayedLast = held;
            station.moveMayStand = isMovingCode(held);
            policy.noteRelay(held, true);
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
    Station station{port.base};
    Clock::time_point now = Clock::time_point() + 1h;
    StopPolicy policy{station, port.base, [this] { return now; }};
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
        station.moveMayStand = true; // a move went out; its reply never came
        policy.noteRelay(CodeLeft, false);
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
        port.base.send(CodeLeft, {OrderSource::Keyboard, {}, {}, {}});
        port.take();
        policy.applicationDeactivated();
        EXPECT_EQ(port.take(), Bytes{9}) << "focus lost";
        port.base.send(CodeLeft, {OrderSource::Keyboard, {}, {}, {}});
        station.keyboard = false;
        policy.panelChanged();
        EXPECT_EQ(port.take(), (Bytes{7, 9})) << "Souris";
        station.keyboard = true;
        policy.panelChanged();
        port.base.send(CodeLeft, {OrderSource::Button, "<", {}, {}});
        policy.windowClosing();
        EXPECT_EQ(port.take(), (Bytes{7, 9})) << "window closed";
    }
}

// The release's stop refused by the port: the move is still latched, so
// the next way out of control stops it.
TEST_F(StopPolicyTest, AStopThePortRefusedIsMadeOnTheNextWayOut)
{
    station.networkMode = false;
    station.computerMode = true;
    policy.panelChanged();
    port.base.send(CodeLeft, {OrderSource::Keyboard, {}, {}, {}});
    port.refusals = 1;
    port.base.send(CodeStop, {OrderSource::Tick, {}, {}, {}});
    port.take();
    policy.windowClosing();
    EXPECT_EQ(port.take(), Bytes{9});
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
        if (setsBaseGoing(code) && policy.judgeMove(peer, acceptedAt) != StopPolicy::MoveVerdict::Obey)
            return false;
        port.base.send(code, {OrderSource::Relayed, {}, "10.0.0.2", "Tarvel_"});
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

// Once lifted, a client's repeats of a move held through the lock start
// nothing: each client drives again only after a stop of its own.
TEST_F(ServingPolicy, TheOperatorsLockRefusesWhatSetsTheBaseGoingUntilLiftedAndAStopAfterIt)
{
    policy.lockOut();
    EXPECT_FALSE(receive(driver, CodeLeft, now));
    EXPECT_FALSE(receive(driver, CodeAutonomous, now)) << "the autonomous mode moves the base too";
    EXPECT_TRUE(receive(driver, CodeStop, now));
    EXPECT_TRUE(receive(driver, CodeConnect, now)) << "what does not move the base goes through";
    policy.unlock();
    EXPECT_FALSE(receive(driver, CodeLeft, now)) << "a stop before the lift does not count";
    EXPECT_TRUE(receive(driver, CodeStop, now));
    EXPECT_TRUE(receive(driver, CodeLeft, now));
    EXPECT_FALSE(receive(third, CodeRight, now)) << "each client stops on its own";
}

// With one driver at a time, another client's moves wait until the driver
// stopped and was silent for two seconds; stops from anyone go through.
TEST_F(ServingPolicy, OneDriverHoldsTheBaseUntilItStopsAndGoesQuiet)
{
    policy.setLinkTimeout(0ms);
    policy.setOneDriver(true);
    EXPECT_TRUE(receive(driver, CodeLeft, now));
    EXPECT_FALSE(receive(third, CodeRight, now));
    EXPECT_EQ(policy.judgeMove(third, now), StopPolicy::MoveVerdict::OtherDriver);
    EXPECT_TRUE(receive(third, CodeStop, now)) << "anyone's stop is obeyed";
    EXPECT_TRUE(receive(driver, CodeLeft, now)) << "the driver drives on";
    EXPECT_TRUE(receive(driver, CodeStop, now));
    now += StopPolicy::driverRelease - 100ms;
    EXPECT_FALSE(receive(third, CodeRight, now)) << "the driver stopped but is not quiet for long enough";
    now += 200ms;
    EXPECT_TRUE(receive(third, CodeRight, now));
    EXPECT_EQ(policy.holder()->peer, third);
    EXPECT_FALSE(receive(driver, CodeLeft, now));
}

TEST_F(ServingPolicy, OneDriversLinkLostLetsAnotherDrive)
{
    policy.setOneDriver(true);
    EXPECT_TRUE(receive(driver, CodeLeft, now));
    idle(600ms); // the link timeout: the base is stopped
    now += StopPolicy::repeatPeriod;
    EXPECT_TRUE(receive(third, CodeRight, now + 1ms));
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
