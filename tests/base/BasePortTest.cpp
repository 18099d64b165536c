// The station's port: what it latches, and for whom.
#include "base/BasePort.h"
#include "base/CommandCodes.h"
#include "tests/support/RecordingPort.h"

#include <gtest/gtest.h>

namespace {

OrderCause from(const char *peer) { return {OrderSource::Relayed, {}, peer, "Tarvel_"}; }

// A refused order latches nothing: the base still follows the one before,
// and whatever stops a latched move must still see it.
TEST(BasePort, ARefusedOrderLeavesTheOrderBeforeItLatched)
{
    RecordingPort port;
    port.base.send(CodeLeft, from("10.0.0.2"));
    port.refusals = 1;
    port.base.send(CodeStop, from("10.0.0.2"));
    ASSERT_TRUE(port.base.latched());
    EXPECT_EQ(port.base.latched()->code, CodeLeft);
    EXPECT_EQ(port.base.lastCode(), CodeStop) << "what was asked for last";
}

// The same move from a second client: the base follows the second now,
// and the move stands since the first gave it.
TEST(BasePort, TheSameCodeAgainTakesItsNewCauseAndKeepsItsStart)
{
    RecordingPort port;
    port.base.send(CodeLeft, from("10.0.0.2"));
    const auto since = port.base.latched()->since;
    port.base.send(CodeLeft, from("10.0.0.3"));
    EXPECT_EQ(port.base.latched()->cause.peer, "10.0.0.3");
    EXPECT_EQ(port.base.latched()->since, since);
}

} // namespace
