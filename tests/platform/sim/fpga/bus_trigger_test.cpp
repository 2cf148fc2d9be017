// The bus trigger types on the simulated bus streams: a frame start after a quiet line, an
// I2C START, and the settings of the registers, not the stream, deciding.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

void SetBitTime(FpgaRegisterFile& r, double baud)
{
    const double bitTime = 1e8 / baud;
    const auto whole = static_cast<uint32_t>(bitTime);
    const uint32_t fixed = whole << 10 | static_cast<uint32_t>((bitTime - whole) * 1000 + 0.5);
    r[fpga_reg::kBusFirstTimingLow] = static_cast<uint16_t>(fixed);
    r[fpga_reg::kBusFirstTimingLow + 2] = static_cast<uint16_t>(fixed >> 16);
}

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

}  // namespace
