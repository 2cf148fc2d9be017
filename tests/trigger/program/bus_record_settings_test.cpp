// The bus programmers reading the bus records TriggerApply keeps.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fpga_registers.h"
#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

bool Sends(const BusRegisterShadow& shadow, uint16_t reg, uint16_t value)
{
    return std::find(shadow.begin(), shadow.end(), RegisterWrite{reg, value}) != shadow.end();
}

TEST_F(TriggerPageTest, EveryBusTypeIsProgrammedFromItsRecord)
{
    Set(item::kRs232Baud, 14);
    Set(item::kRs232SpecialBps, 5000);
    Set(item::kCanBaud, 16);
    Set(item::kLinBaud, 5);
    for (int bus = 0; bus < kBusKinds; ++bus) {
        Choose(type::kFirstBus + bus);
        EXPECT_TRUE(Sends(rig_.trigger.GetBusShadow(bus), fpga_reg::kTriggerType,
                          static_cast<uint16_t>(type::kFirstBus + bus)))
            << bus;
    }
    EXPECT_EQ(rig_.trigger.BusRate(type::kRs232), 5000u);
    EXPECT_EQ(rig_.trigger.BusRate(type::kCan), 500000u);
    EXPECT_EQ(rig_.trigger.BusRate(type::kLin), 19200u);
}

TEST_F(TriggerPageTest, TheSpiIdleTimeReachesTheHorizontalSystemInTicks)
{
    SetSeconds(item::kSpiIdleTime, 1e-6);
    Choose(type::kSpi);
    EXPECT_EQ(rig_.trigger.TimeoutCount(), 250u);
}

TEST_F(TriggerPageTest, CanIdentifierBitsKeepTheirDontCares)
{
    BusPatternStates& patterns = Page().BusPatterns();
    patterns.canId.fill(0);
    patterns.canId[0] = 1;
    patterns.canId[28] = kDontCareBit;
    Choose(type::kCan);
    const std::span<const uint8_t> record = rig_.state.BusTriggerRecord(bus_kind::kCan);
    EXPECT_EQ(record[24], 1);       // the first state
    EXPECT_EQ(record[24 + 28], 1);  // don't care kept as 1
    EXPECT_EQ(record[117], 0x80);   // value bits
    EXPECT_EQ(record[121 + 3], 0x08);  // mask bit of entry 28
}

}  // namespace
