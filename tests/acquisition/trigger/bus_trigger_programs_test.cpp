// The serial-bus trigger programmers: the fixed-point timing value and the batches they send.

#include <gtest/gtest.h>

#include "acquisition/horizontal/fixed_point_timing.h"
#include "acquisition/vertical/vertical_rig.h"

namespace {

namespace sf = state_field;

// The whole part sits above bit 10 and the rounded thousandths in the ten bits below. For 1e8 /
// 9600 = 10416.667 that is 10416 x 1024 + 667 = 0xA2C29B. The fraction of 2.99995 rounds to 1000,
// which still fits below 1024 and so stays beside the 2 instead of raising it to 3.
TEST(FixedPointTimingTest, KeepsThousandthsWithoutCarrying)
{
    struct Case {
        double value;
        uint32_t expected;
    };
    for (const Case& c : {Case{1e8 / 9600, 0xA2C29B}, Case{2.99995, 2u << 10 | 1000}, Case{5.0, 5u << 10},
                          Case{1.0004, 1u << 10}, Case{1.0005, 1u << 10 | 1}, Case{0.25, 250}})
        EXPECT_EQ(FixedPointTiming(c.value), c.expected) << c.value;
}

// Serves the public fields below as the bus settings. Each getter returns a copy of the current
// field, so a change made by a test shows at the next read.
class FixedBusSettings final : public BusTriggerSettingsSource {
public:
    Rs232TriggerSettings Rs232() const override { return rs232; }
    I2cTriggerSettings I2c() const override { return i2c; }
    SpiTriggerSettings Spi() const override { return spi; }
    CanTriggerSettings Can() const override { return can; }
    LinTriggerSettings Lin() const override { return lin; }
    double Ch1SampleRate() const override { return sampleRate; }

    Rs232TriggerSettings rs232;
    I2cTriggerSettings i2c;
    SpiTriggerSettings spi;
    CanTriggerSettings can;
    LinTriggerSettings lin;
    // 10 ns a sample, the basis of the timing counts expected below.
    double sampleRate = 1e8;
};

class BusTriggerProgramsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.LoadBothChannelsAt1V();
        // Bound by address, so a test can change a field after SetUp, or between two calls of
        // ApplyType, and the next Apply picks it up.
        rig.trigger.BindBusSettings(&settings);
    }

    // The writes of one Apply of the trigger type.
    RegWrites ApplyType(int16_t type)
    {
        rig.SetState(sf::kTrigType, type);
        // Taken after the state change and just before Apply, so that the setup writes do not end
        // up in the result.
        const size_t mark = rig.board.WriteCount();
        rig.trigger.Apply();
        return rig.board.WritesSince(mark);
    }

    // The writes from the type register up to the coupling register.
    static RegWrites Batch(const RegWrites& writes)
    {
        // Starts with the write to register 84 and stops before the one to 96. Without a write to
        // 84 the batch is empty; without a later one to 96 it runs to the end of the list.
        RegWrites batch;
        bool inside = false;
        for (const RegWrite& write : writes) {
            inside = inside || write.first == 84;
            if (inside && write.first == 96)
                break;
            if (inside)
                batch.push_back(write);
        }
        return batch;
    }

    // Brings the shadow into the form of the recorded writes, in the same order, so that both can
    // be compared with one expected list.
    static RegWrites AsWrites(const BusRegisterShadow& shadow)
    {
        RegWrites writes;
        for (const RegisterWrite& write : shadow)
            writes.push_back({write.reg, write.value});
        return writes;
    }

    VerticalRig rig;
    FixedBusSettings settings;
};

TEST_F(BusTriggerProgramsTest, Rs232SendsTheBitTimeAsFixedPoint)
{
    settings.rs232.source = 1;
    settings.rs232.bitTime = 1e8 / 9600;
    settings.rs232.secondTime = 2.99995;
    settings.rs232.condition = 2;
    settings.rs232.modeFlags = {1, 0, 1};
    settings.rs232.widthCode = 3;
    settings.rs232.compareByte = 0x5A;
    const RegWrites batch = Batch(ApplyType(12));
    // The 24 bits of the bit time are split over two registers, 0xC29B low in 296 and 0xA2 high in
    // 298; the second time fits in 300 and leaves 302 at 0. The compare byte 0x5A is the high byte
    // of 310. The comparison covers the order of the writes as well as their values.
    const RegWrites expected{{84, 12},  {48, 1},    {296, 0xC29B}, {298, 0xA2}, {300, 2 << 10 | 1000}, {302, 0},
                             {294, 0}, {308, 0x15}, {310, 0x5A08}};
    EXPECT_EQ(batch, expected);
    // The shadow must hold the same batch as the board received, including the type and source
    // registers.
    EXPECT_EQ(AsWrites(rig.trigger.GetBusShadow(0)), expected);
}

TEST_F(BusTriggerProgramsTest, I2cSevenBitAddressIsShiftedIntoPlace)
{
    settings.i2c.address = 0x50;
    settings.i2c.data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const RegWrites batch = Batch(ApplyType(13));
    // 0x50 moved up by three bits is 0x280, which puts the seven bits at the top of the ten-bit
    // field.
    EXPECT_EQ(LastValue(batch, 312), 0x280);
    // The first eight data bytes go out in pairs with the earlier byte on top, 1 and 2 as 0x0102;
    // bytes 9 and 10 each have a register of their own.
    EXPECT_EQ(Only(batch, {316, 318, 324, 326, 320, 328}),
              (RegWrites{{316, 0x0102}, {318, 0x0304}, {324, 0x0506}, {326, 0x0708}, {320, 9}, {328, 10}}));

    settings.i2c.tenBitAddress = true;
    settings.i2c.address = 0x7FF;
    // A ten-bit address is not shifted, and bits above the tenth are cut off: 0x7FF becomes 0x3FF.
    EXPECT_EQ(LastValue(Batch(ApplyType(13)), 312), 0x3FF);
}

TEST_F(BusTriggerProgramsTest, SpiWordsGoInReverseOrder)
{
    settings.spi.idleTime = 1000;
    settings.spi.width = 8;
    settings.spi.wordCount = 2;
    settings.spi.frameMode = 1;
    for (uint16_t i = 0; i < 8; ++i) {
        // Each value carries its own index, and the 0x100 or 0x200 tells data from mask, so the
        // register checks below show which word landed where.
        settings.spi.dataWords[i] = static_cast<uint16_t>(0x100 + i);
        settings.spi.maskWords[i] = static_cast<uint16_t>(0x200 + i);
    }
    const RegWrites batch = Batch(ApplyType(14));
    EXPECT_EQ(LastValue(batch, 336), 0x200 | 16 | 1);
    EXPECT_EQ(LastValue(batch, 338), 16 << 8 | 4);
    EXPECT_EQ(LastValue(batch, 296), 400);
    EXPECT_EQ(LastValue(batch, 300), 400);  // 4 x 1000 ns at 10 ns a sample
    // Word 7 goes to 344 and word 0 to 358, the eighth register in steps of two. The masks begin
    // at 360, again with word 7.
    EXPECT_EQ(LastValue(batch, 344), 0x107);
    EXPECT_EQ(LastValue(batch, 358), 0x100);
    EXPECT_EQ(LastValue(batch, 360), 0x207);
}

TEST_F(BusTriggerProgramsTest, CanGathersTheIdentifierBits)
{
    // Identifier 0x1ABCDEF1, most significant of its 29 bits first.
    for (size_t bit = 0; bit < kCanIdBits; ++bit)
        settings.can.idBits[0][bit] = static_cast<uint8_t>((0x1ABCDEF1u >> (kCanIdBits - 1 - bit)) & 1u);
    settings.can.frameType = 2;
    settings.can.dataLength = 3;
    settings.can.data[0] = 0xAB;
    settings.can.data[1] = 0xCD;
    const RegWrites batch = Batch(ApplyType(15));
    EXPECT_EQ(LastValue(batch, 528), 0x80 | 2 | 32);
    // The 29 bits are spread over two registers: the top 11 go to the low end of 530, bits 17 and
    // 16 to its bits 12 and 11, and the lower 16 fill 534. For this identifier bits 17 and 16 are
    // 0, so 530 holds 0x6AF.
    EXPECT_EQ(LastValue(batch, 530), (0x1ABCDEF1 >> 18 & 0x7FF) | (0x1ABCDEF1 >> 17 & 1) << 12 | (0x1ABCDEF1 >> 16 & 1) << 11);
    EXPECT_EQ(LastValue(batch, 534), 0xDEF1);
    EXPECT_EQ(LastValue(batch, 350), 0xABCD);
}

TEST_F(BusTriggerProgramsTest, TheDecodedBusIsProgrammedAlongsideTheTrigger)
{
    settings.i2c.address = 0x50;
    rig.state.SetBusDisplay(1);
    rig.state.SetDecodeBusKind(1);
    // Type 0 is not one of the bus types, so the bus registers written here come from the decode
    // settings. The full list of writes is searched, not just the stretch that Batch cuts out.
    const RegWrites writes = ApplyType(0);
    EXPECT_EQ(LastValue(writes, 294), 1);
    EXPECT_EQ(LastValue(writes, 312), 0x280);
}

TEST_F(BusTriggerProgramsTest, RatesFollowTheBusSettings)
{
    settings.rs232.baudRate = 9600;
    settings.lin.baudRate = 19200;
    settings.spi.idleTime = 77;
    // There is no Apply before these reads: the rates come straight from the bound settings. I2C,
    // type 13, reports 0, and the timeout is the SPI idle time as set, without conversion to
    // samples.
    EXPECT_EQ(rig.trigger.BusRate(12), 9600u);
    EXPECT_EQ(rig.trigger.BusRate(16), 19200u);
    EXPECT_EQ(rig.trigger.BusRate(13), 0u);
    EXPECT_EQ(rig.trigger.TimeoutCount(), 77u);
}

}  // namespace
