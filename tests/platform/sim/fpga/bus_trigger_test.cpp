// The bus trigger types on the simulated bus streams: a frame start after a quiet line, an
// I2C START, and the settings of the registers, not the stream, deciding.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bus_records_reader.h"
#include "platform/fpga_bus_kinds.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/bus_trigger.h"
#include "platform/sim/fpga/sim_signals.h"

namespace {

std::array<Waveform, 2> Lines(const std::vector<std::string>& words, BusStream& stream)
{
    EXPECT_EQ(ParseBusStream(words, stream), "");
    SimSignals signals(DefaultSimSignals());
    signals.SetBus(stream);
    const SimSignalSet all = signals.All();
    return {Waveform(all[0]), Waveform(all[1])};
}

using bus_records_reader::SetBitTime;

TEST(BusTriggerTest, FiresAtTheFrameStartAfterAQuietLine)
{
    BusStream stream;
    const std::array<Waveform, 2> lines = Lines({"uart", "ch1", "115200", "48 69 2C"}, stream);
    const double periodNs = 1e9 / lines[0].Frequency();
    FpgaRegisterFile r{};
    r[fpga_reg::kTriggerType] = 12;
    r[fpga_reg::kBusMode] = 1;  // idles high
    SetBitTime(r, 115200);
    const BusTriggerSetup setup = MakeBusTriggerSetup(r, lines);
    // Not at the second character, whose start follows the first's stop bit at once.
    const std::optional<SimTime> start = NextBusFrameStart(setup, 1);
    ASSERT_TRUE(start);
    EXPECT_NEAR(static_cast<double>(*start), periodNs, 1);
    // A line that idles low in the registers sees its frame starts at the rising edges.
    r[fpga_reg::kBusMode] = 0;
    const std::optional<SimTime> inverted = NextBusFrameStart(MakeBusTriggerSetup(r, lines), 1);
    EXPECT_TRUE(!inverted || static_cast<double>(*inverted) > periodNs + 1);
}

TEST(BusTriggerTest, I2cFiresAtEachStart)
{
    BusStream stream;
    const std::array<Waveform, 2> lines = Lines({"i2c", "ch1", "ch2", "100000", "W50 10; R50 5A!"}, stream);
    FpgaRegisterFile r{};
    r[fpga_reg::kTriggerType] = 13;
    r[fpga_reg::kI2cFields] = 0 | 1 << 5;
    const BusTriggerSetup setup = MakeBusTriggerSetup(r, lines);
    const std::optional<SimTime> first = NextBusFrameStart(setup, 0);
    ASSERT_TRUE(first);
    EXPECT_NEAR(static_cast<double>(*first), 2500, 1);  // a quarter bit into the burst
    const std::optional<SimTime> second = NextBusFrameStart(setup, *first + 1);
    ASSERT_TRUE(second);
    // The first transfer takes a bit for its START, two bytes of 9 bits and a bit for its STOP.
    EXPECT_NEAR(static_cast<double>(*second - *first), 10e3 * (1 + 18 + 1), 1);
    EXPECT_NE(BusTriggerDescription(setup).find("conditions not evaluated"), std::string::npos);
}

// On the input register 2 names, idling at the level 308 bit 10 gives: the second frame of
// the burst starts after the first one's end of frame and intermission (CAN) or after its
// checksum and 12 quiet bits (LIN).
TEST(BusTriggerTest, CanAndLinFireAtEachFrameStartOnTheirSource)
{
    struct Case {
        const char* what;
        std::vector<std::string> words;
        uint16_t type;
        uint16_t mode;
        double firstFrameBits;
    };
    constexpr uint16_t kLevelBit = 1u << 10;
    const Case cases[] = {
        {"CAN_L", {"can", "ch2", "500000", "123#AABB; 7FF#R2"}, 15, 0, 52 + 13},
        {"CAN_H", {"can", "ch2", "500000", "123#AABB; 7FF#R2", "line=h"}, 15, kLevelBit, 52 + 13},
        {"LIN", {"lin", "ch2", "19200", "3C: 01 02; 10: AA"}, 16, 0, 14 + 50 + 12},
        {"LIN inverted", {"lin", "ch2", "19200", "3C: 01 02; 10: AA", "polarity=inverted"}, 16, kLevelBit, 14 + 50 + 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BusStream stream;
        const std::array<Waveform, 2> lines = Lines(c.words, stream);
        FpgaRegisterFile r{};
        r[fpga_reg::kTriggerType] = c.type;
        r[fpga_reg::kAcquisitionSelect] = 1;
        r[fpga_reg::kBusMode] = c.mode;
        SetBitTime(r, stream.rateHz);
        const std::optional<SimTime> second = NextBusFrameStart(MakeBusTriggerSetup(r, lines), 1);
        ASSERT_TRUE(second);
        EXPECT_NEAR(static_cast<double>(*second), c.firstFrameBits * stream.BitNs(), 2);
    }
}

}  // namespace
