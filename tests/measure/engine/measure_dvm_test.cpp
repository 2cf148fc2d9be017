// The DVM: accumulator registers into DC, DC+AC RMS and AC RMS, and its refusals.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "measure/engine/measure_dvm.h"
#include "platform/fpga_registers.h"

namespace {

// The accumulator registers of a record whose samples take two codes, half each.
class FakeAccumulators {
public:
    // The count takes two 16-bit registers and both sums take three, so a count must fit 32 bits
    // and a sum 48. The second channel's set lies one stride higher.
    void SetChannel(int channel, uint64_t count, uint64_t sum, uint64_t squares)
    {
        const uint16_t offset = static_cast<uint16_t>(channel * fpga_reg::kDvmChannelStride);
        Split(fpga_reg::kDvmSquareSum + offset, squares, 3);
        Split(fpga_reg::kDvmCount + offset, count, 2);
        Split(fpga_reg::kDvmSum + offset, sum, 3);
    }
    // Use an even count, because count / 2 samples are given to each code. With 100, 175 and 7000
    // the sum is 3500 * 275 = 962500 and the sum of squares 3500 * 40625 = 142187500.
    void SetHalves(int channel, uint64_t low, uint64_t high, uint64_t count = 7000)
    {
        SetChannel(channel, count, count / 2 * (low + high), count / 2 * (low * low + high * high));
    }
    int Read(uint16_t reg) const
    {
        // Checked before the stored value, so a register can fail even when it was set. A register
        // that was not set reads 0, which gives an untouched channel a count of zero.
        if (failing.count(reg) != 0)
            return -1;
        const auto found = registers.find(reg);
        return found == registers.end() ? 0 : found->second;
    }
    DvmRegisterRead Reader() const
    {
        // The reader holds a pointer to this object, so the object must outlive it; registers
        // changed later are seen by it.
        return [this](uint16_t reg) { return Read(reg); };
    }

    std::map<uint16_t, int> registers;
    // Having a key is what makes a register fail; the mapped value is not looked at.
    std::map<uint16_t, bool> failing;

private:
    void Split(uint16_t first, uint64_t value, int pieces)
    {
        // Lowest 16 bits first, at addresses two apart: 962500 is stored as 44996, 14, 0.
        for (int piece = 0; piece < pieces; ++piece)
            registers[static_cast<uint16_t>(first + 2 * piece)] = static_cast<int>(value >> (16 * piece) & 0xFFFF);
    }
};

// 1 V/div at position 100: 25 codes a volt.
constexpr DvmChannelScale kOneVolt{100, 1.0f, 12};

// Turns a split reading back into volts, using the low byte of the code as the prefix step from
// micro to mega. A refused or invalid reading gives -1e9, far from any voltage used here.
double Reading(const MeasureEngine& engine, int channel, int mode)
{
    ScaledValue value;
    if (GetDvmValue(engine, channel, mode, &value) != 0)
        return -1e9;
    constexpr double kFactors[] = {1e-6, 1e-3, 1.0, 1e3, 1e6};
    return value.value * kFactors[value.code & 0xFF];
}

struct DvmFixture {
    std::unique_ptr<MeasureEngine> engine = std::make_unique<MeasureEngine>();
    FakeAccumulators fpga;
};

TEST(MeasureDvm, ASquareFromZeroToThreeVoltsGivesItsThreeReadings)
{
    DvmFixture f;
    // The mean code 137.5 is 37.5 above the position, so DC is 37.5 / 25 = 1.5 V. The mean square
    // about the position is 75² / 2 = 2812.5, whose root over 25 is 2.12132 V. Taking the DC part
    // away leaves 1406.25, so AC RMS is 1.5 V.
    f.fpga.SetHalves(0, 100, 175);
    f.fpga.SetHalves(1, 100, 100);
    ASSERT_EQ(RunDvm(*f.engine, true, {kOneVolt, kOneVolt}, f.fpga.Reader()), 0);
    EXPECT_NEAR(Reading(*f.engine, 0, dvm_mode::kDc), 1.5, 1e-6);
    EXPECT_NEAR(Reading(*f.engine, 0, dvm_mode::kDcAcRms), 2.12132, 1e-5);
    EXPECT_NEAR(Reading(*f.engine, 0, dvm_mode::kAcRms), 1.5, 1e-6);
    // A constant input: no AC part, and DC+AC RMS is the DC's magnitude.
    EXPECT_NEAR(Reading(*f.engine, 1, dvm_mode::kDc), 0.0, 1e-9);
    EXPECT_NEAR(Reading(*f.engine, 1, dvm_mode::kAcRms), 0.0, 1e-9);
}

TEST(MeasureDvm, ScaleIndexTwoCountsEachCodeTwice)
{
    DvmFixture f;
    f.fpga.SetHalves(0, 100, 175);
    f.fpga.SetHalves(1, 100, 175);
    // Same registers and volts per division as the other channel, so the index alone turns 37.5
    // codes into 75, which is 3 V.
    const DvmChannelScale halved{100, 1.0f, 2};
    ASSERT_EQ(RunDvm(*f.engine, true, {halved, kOneVolt}, f.fpga.Reader()), 0);
    EXPECT_NEAR(Reading(*f.engine, 0, dvm_mode::kDc), 3.0, 1e-6);
    EXPECT_NEAR(Reading(*f.engine, 1, dvm_mode::kDc), 1.5, 1e-6);
}

TEST(MeasureDvm, NoSamplesMakesEverySlotInvalid)
{
    DvmFixture f;
    // Only channel 0 gets samples. The zero count of channel 1 fails the whole run and takes
    // channel 0's readings with it, unlike a failed read, which costs just its own channel.
    f.fpga.SetHalves(0, 100, 175);
    ASSERT_EQ(RunDvm(*f.engine, true, {kOneVolt, kOneVolt}, f.fpga.Reader()), -1);
    for (int channel = 0; channel < 2; ++channel)
        for (int mode = 0; mode < dvm_mode::kCount; ++mode)
            EXPECT_EQ(Reading(*f.engine, channel, mode), -1e9);
}

TEST(MeasureDvm, AFailedReadMakesOnlyThatChannelInvalid)
{
    DvmFixture f;
    f.fpga.SetHalves(0, 100, 175);
    f.fpga.SetHalves(1, 100, 175);
    // The middle register of channel 1's sum; one missing piece is enough to lose the channel,
    // while the run still answers 0.
    f.fpga.failing[fpga_reg::kDvmSum + fpga_reg::kDvmChannelStride + 2] = true;
    EXPECT_EQ(RunDvm(*f.engine, true, {kOneVolt, kOneVolt}, f.fpga.Reader()), 0);
    EXPECT_NEAR(Reading(*f.engine, 0, dvm_mode::kDc), 1.5, 1e-6);
    EXPECT_EQ(Reading(*f.engine, 1, dvm_mode::kDc), -1e9);
}

TEST(MeasureDvm, RoundingBelowZeroGivesZeroNotNaN)
{
    DvmFixture f;
    // S2 one short of N·mean²: the second moment comes out a hair below zero.
    f.fpga.SetChannel(0, 3, 3 * 101, 3 * 101 * 101 - 1);
    // Channel 1 needs samples as well, or its zero count would fail the run before the rounding
    // case could be read.
    f.fpga.SetHalves(1, 100, 100);
    ASSERT_EQ(RunDvm(*f.engine, true, {kOneVolt, kOneVolt}, f.fpga.Reader()), 0);
    // The second moment is 30602 / 3 - 101² = -1/3, and its square root would be NaN. NaN equals
    // nothing, so this comparison would catch it.
    EXPECT_EQ(Reading(*f.engine, 0, dvm_mode::kAcRms), 0.0);
}

TEST(MeasureDvm, OffOrOutOfRangeAnswersMinusOne)
{
    DvmFixture f;
    f.fpga.SetHalves(0, 100, 175);
    f.fpga.SetHalves(1, 100, 175);
    ASSERT_EQ(RunDvm(*f.engine, true, {kOneVolt, kOneVolt}, f.fpga.Reader()), 0);
    ScaledValue value;
    EXPECT_EQ(GetDvmValue(*f.engine, 0, 3, &value), -1);
    EXPECT_EQ(GetDvmValue(*f.engine, 2, 0, &value), -1);
    EXPECT_EQ(GetDvmValue(*f.engine, 0, 0, nullptr), -1);
    // Switching off answers -1 and also drops the readings of the good run above, so a stale
    // voltage cannot be read.
    EXPECT_EQ(RunDvm(*f.engine, false, {kOneVolt, kOneVolt}, f.fpga.Reader()), -1);
    for (int channel = 0; channel < 2; ++channel)
        for (int mode = 0; mode < dvm_mode::kCount; ++mode)
            EXPECT_EQ(GetDvmValue(*f.engine, channel, mode, &value), -1);
}

}  // namespace
