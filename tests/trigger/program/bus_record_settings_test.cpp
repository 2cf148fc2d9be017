// The bus programmers reading the bus records TriggerApply keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/fpga_registers.h"
#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

// Follows bus trigger settings from the menu items and bit patterns, through the bus record, to
// the register values of the bus programmers. Choosing a bus type is the step that carries the
// items over, so a test sets its items and patterns first and calls Choose last. The result is
// read from the register shadow kept for each bus, from the record bytes or from the rates and
// counts of the trigger control. Sends looks for an exact pair of register and value and ignores
// its place in the shadow.
bool Sends(const BusRegisterShadow& shadow, uint16_t reg, uint16_t value)
{
    return std::find(shadow.begin(), shadow.end(), RegisterWrite{reg, value}) != shadow.end();
}

TEST_F(TriggerPageTest, EveryBusTypeIsProgrammedFromItsRecord)
{
    // Entry 14 lies past the fixed RS232 rates and selects the custom rate, here 5000. The CAN and
    // LIN entries are in their lists and stand for 500000 and 19200.
    Set(item::kRs232Baud, 14);
    Set(item::kRs232SpecialBps, 5000);
    Set(item::kCanBaud, 16);
    Set(item::kLinBaud, 5);
    // The bus types follow one another from kFirstBus, so the loop index serves both as type
    // offset and as shadow index. The type register must receive the type itself.
    for (int bus = 0; bus < kBusKinds; ++bus) {
        Choose(type::kFirstBus + bus);
        EXPECT_TRUE(Sends(rig_.trigger.GetBusShadow(bus), fpga_reg::kTriggerType,
                          static_cast<uint16_t>(type::kFirstBus + bus)))
            << bus;
    }
    // Read after the loop has gone through all buses, so choosing a later bus must not disturb the
    // rate of an earlier one.
    EXPECT_EQ(rig_.trigger.BusRate(type::kRs232), 5000u);
    EXPECT_EQ(rig_.trigger.BusRate(type::kCan), 500000u);
    EXPECT_EQ(rig_.trigger.BusRate(type::kLin), 19200u);
}

TEST_F(TriggerPageTest, TheSpiIdleTimeReachesTheHorizontalSystemInTicks)
{
    SetSeconds(item::kSpiIdleTime, 1e-6);
    Choose(type::kSpi);
    // 1 us in 4 ns ticks is 250.
    EXPECT_EQ(rig_.trigger.TimeoutCount(), 250u);
}

TEST_F(TriggerPageTest, CanIdentifierBitsKeepTheirDontCares)
{
    // A reference to the patterns inside the page, not a copy: the edits below change what Choose
    // writes to the record.
    BusPatternStates& patterns = Page().BusPatterns();
    patterns.canId.fill(0);
    patterns.canId[0] = 1;
    patterns.canId[28] = kDontCareBit;
    Choose(type::kCan);
    // From offset 24 the record holds one byte per identifier bit, and the packed bits follow at
    // 117 for values and 121 for masks. Entry 0 goes to bit 7 of the first byte, 0x80. Entry 28
    // goes to byte 28 / 8 = 3, bit 7 - 28 % 8 = 3, which is 0x08.
    const std::span<const uint8_t> record = rig_.state.BusTriggerRecord(bus_kind::kCan);
    EXPECT_EQ(record[24], 1);       // the first state
    EXPECT_EQ(record[24 + 28], 1);  // don't care kept as 1
    EXPECT_EQ(record[117], 0x80);   // value bits
    EXPECT_EQ(record[121 + 3], 0x08);  // mask bit of entry 28
}

struct ItemSetting {
    int32_t item;
    uint64_t value;
};

// items are set in the order listed before the type is chosen. writes names only the registers of
// interest, so other writes in the shadow do not fail a case.
struct BusSettingsCase {
    const char* name;
    int type;
    std::vector<ItemSetting> items;
    std::vector<RegisterWrite> writes;
};

TEST_F(TriggerPageTest, BusMenuItemsLandInTheirRegisterFields)
{
    // Items keep their values from case to case, so a case sets back what an earlier one for the
    // same bus changed, as the second RS232 case does with the polarity. The RS232 data byte lands
    // in the high byte of its register: 0x5A gives 0x5A05.
    const std::vector<BusSettingsCase> cases{
        {"rs232 compare on a parity bit",
         type::kRs232,
         {{item::kRs232Polarity, 1}, {item::kRs232BitSeq, 1}, {item::kRs232StopBit, 1}, {item::kRs232Parity, 2},
          {item::kRs232When, 2}, {item::kRs232Data, 0xAB}, {item::kRs232DataWide, 3}, {item::kRs232Source, 1}},
         {{fpga_reg::kBusMode, 0x217}, {fpga_reg::kRs232Data, 0xAB08}, {fpga_reg::kTriggerSource, 1}}},
        {"rs232 compare on the data byte",
         type::kRs232,
         {{item::kRs232When, 3}, {item::kRs232Parity, 1}, {item::kRs232DataWide, 0}, {item::kRs232Data, 0x5A},
          {item::kRs232Polarity, 0}, {item::kRs232BitSeq, 0}, {item::kRs232StopBit, 0}},
         {{fpga_reg::kBusMode, 0x500}, {fpga_reg::kRs232Data, 0x5A05}}},
        {"i2c address and five data bytes",
         type::kI2c,
         {{item::kI2cScl, 1}, {item::kI2cSda, 0}, {item::kI2cDirection, 2}, {item::kI2cWhen, 6},
          {item::kI2cDataBytes, 4}},
         {{fpga_reg::kI2cFields, 1}, {fpga_reg::kI2cCondition, 0x426}, {fpga_reg::kI2cAddress, 0x280},
          {316, 0x0102}, {318, 0x0304}, {324, 0x0500}, {326, 0}, {320, 0}, {328, 0}, {fpga_reg::kI2cSecondAddress, 0}}},
        {"spi msb first, rising edge, framed by idle time",
         type::kSpi,
         {{item::kSpiSclk, 1}, {item::kSpiData, 1}, {item::kSpiClockEdge, 1}, {item::kSpiDataPolarity, 1},
          {item::kSpiBitSeq, 1}, {item::kSpiMisoPolarity, 1}, {item::kSpiBitWide, 8}, {item::kSpiWhen, 1},
          {item::kSpiDataLen, 1}},
         {{fpga_reg::kSpiMode, 0xC211}, {fpga_reg::kSpiCount, 0x0807}, {fpga_reg::kSpiFields, 5}}},
        {"can identifier and data of an extended frame, either direction, on CAN_H",
         type::kCan,
         {{item::kCanSourceType, 1}, {item::kCanWhen, 7}, {item::kCanFormat, 1}, {item::kCanBytes, 3},
          {item::kCanDirection, 2}},
         {{fpga_reg::kBusMode, 0x400}, {fpga_reg::kCanFrame, 0x221}, {fpga_reg::kCanIdHigh[0], 0},
          {fpga_reg::kCanIdHigh[1], 0x2000}}},
        {"can remote frame, standard, read",
         type::kCan,
         {{item::kCanSourceType, 0}, {item::kCanWhen, 2}, {item::kCanFormat, 0}, {item::kCanBytes, 0},
          {item::kCanDirection, 1}},
         {{fpga_reg::kBusMode, 0}, {fpga_reg::kCanFrame, 0x8A}, {fpga_reg::kCanIdHigh[0], 0x2000},
          {fpga_reg::kCanIdHigh[1], 0}}},
        {"lin identifier and data, version 2, 6-bit identifier, fixed length",
         type::kLin,
         {{item::kLinPolarityType, 1}, {item::kLinWhen, 3}, {item::kLinVersion, 1}, {item::kLinIdParity, 0},
          {item::kLinErrorKind, 2}, {item::kLinBytes, 2}, {item::kLinDataLeng, 1}, {item::kLinDataLengValue, 4}},
         {{fpga_reg::kBusMode, 0x400}, {fpga_reg::kLinFrame, 0x494}, {fpga_reg::kLinFlags, 0x8B}}},
        {"lin checksum error, 8-bit identifier, free length",
         type::kLin,
         {{item::kLinPolarityType, 0}, {item::kLinWhen, 6}, {item::kLinVersion, 0}, {item::kLinIdParity, 1},
          {item::kLinErrorKind, 2}, {item::kLinBytes, 0}, {item::kLinDataLeng, 0}, {item::kLinDataLengValue, 0}},
         {{fpga_reg::kBusMode, 0}, {fpga_reg::kLinFrame, 0x407}, {fpga_reg::kLinFlags, 2}}},
    };
    Page().BusPatterns().canId.fill(0);
    // The address appears shifted up by three bits: 0x50 << 3 is 0x280.
    Page().BusPatterns().i2cAddress = 0x50;
    // Entry 4 of the byte count means five bytes, so 1 to 5 fill the data registers in pairs,
    // 0x0102, 0x0304 and 0x0500. Bytes 6 to 8 must not appear, and the remaining registers are 0.
    Page().BusPatterns().i2cData = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const BusSettingsCase& c : cases) {
        for (const ItemSetting& setting : c.items)
            Set(setting.item, setting.value);
        Choose(c.type);
        // Fetched after Choose, and by the offset from kFirstBus, since each bus has a shadow of
        // its own.
        const BusRegisterShadow& shadow = rig_.trigger.GetBusShadow(c.type - type::kFirstBus);
        for (const RegisterWrite& write : c.writes)
            EXPECT_TRUE(Sends(shadow, write.reg, write.value)) << c.name << ": register " << write.reg;
    }
}

}  // namespace
