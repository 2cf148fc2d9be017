// The virtual FPGA's analog side as register frames see it: what each strobed device and
// direct register decodes, and what the reciprocal counters answer as time goes by.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/fpga/fpga_analog_side.h"
#include "platform/sim/fpga/sim_signals.h"
#include "platform/sim/fpga/virtual_fpga.h"
#include "support/temp_dir.h"

namespace {

using Writes = std::vector<std::pair<uint16_t, uint16_t>>;

// Registers go in and answers come out through the same SPI frames and state lines as in use, and
// time moves only when Wait moves it. The members are initialised in declaration order, so the
// clock, the directory and the signals exist before the FPGA that is built on them and outlive it
// on destruction. Keep fpga_ last.
class AnalogSide {
public:
    AnalogSide()
    {
        AddAnalogSideDecoders(fpga_, signals_);
        fpga_.OpenSpi("spi");
    }

    // Each pair becomes one frame, register first and value second, both low byte first: {26,
    // 0xA485} goes out as 1A 00 85 A4. The pairs are sent in list order, which matters because the
    // strobes act on the data written before them.
    void Write(const Writes& writes)
    {
        for (const auto& [reg, value] : writes) {
            const std::array<uint8_t, kFpgaFrameBytes> frame = {
                static_cast<uint8_t>(reg), static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(value),
                static_cast<uint8_t>(value >> 8)};
            fpga_.WriteSpi(frame);
        }
    }

    // The space after the name keeps "dac1" from matching a longer name that starts the same. "(no
    // line)" means that the FPGA prints nothing under this name, which the cases tell apart from a
    // printed "none".
    std::string State(const std::string& name)
    {
        for (const std::string& line : fpga_.StateLines())
            if (line.starts_with(name + " "))
                return line.substr(name.size() + 1);
        return "(no line)";
    }

    uint16_t Read(uint16_t reg) { return fpga_.ReadRegister(reg); }
    void Wait(int64_t ms) { clock_.Advance(ms); }
    // Starts from the signal in force, so amplitude, offset and the other fields keep their
    // values. The decoders were added in the constructor, yet a change made here reaches the
    // counters. ASSERT_TRUE needs a void function and leaves just this one on failure; the calling
    // test goes on.
    void SetCh1(SignalShape shape, double hz)
    {
        SimSignal signal = signals_.Get(SimInput::Ch1);
        signal.shape = shape;
        signal.frequency = hz;
        std::string error;
        ASSERT_TRUE(signals_.Set(SimInput::Ch1, signal, error)) << error;
    }

private:
    ManualClock clock_;
    TempDir dir_;
    SimSignals signals_{DefaultSimSignals()};
    VirtualFpga fpga_{clock_, dir_.Path() / "log", {}, 0};
};

// A front-end load: strobe low, low half of the word, high half, strobe high. 0xEA485 puts 0xA485
// into register 26 and 0x000E into 28, and the 0 to 1 step on register 24 takes them over.
Writes FrontEnd(uint32_t word)
{
    return {{24, 0}, {26, static_cast<uint16_t>(word)}, {28, static_cast<uint16_t>(word >> 16)}, {24, 1}};
}

struct StateCase {
    const char* what;
    Writes writes;
    std::vector<std::pair<std::string, std::string>> lines;
};

// Every case gets a new FPGA, so no strobe level or loaded word carries over from the case before.
// EXPECT_EQ lets the remaining lines and cases run after a mismatch.
void CheckStates(const std::vector<StateCase>& cases)
{
    for (const StateCase& c : cases) {
        AnalogSide side;
        side.Write(c.writes);
        for (const auto& [name, value] : c.lines)
            EXPECT_EQ(side.State(name), value) << c.what << ": " << name;
    }
}

TEST(FpgaAnalogSideTest, FrontEndWordIsDecodedPerChannel)
{
    CheckStates({
        {"nothing loaded", {{26, 0xA485}, {28, 0x0E}},
         {{"front_end_loads", "0"}, {"ch1_range_index", "none"}, {"trigger_path", "none"}}},
        {"the example word", FrontEnd(0xEA485),
         {{"front_end_word", "0x0EA485"}, {"ch1_range_index", "9"}, {"ch1_coupling", "DC"}, {"ch1_bw_limit", "0"},
          {"ch2_range_index", "12"}, {"ch2_coupling", "AC"}, {"ch2_bw_limit", "1"}, {"trigger_path", "DC"}}},
        {"indexes 2 and 3 share a range", FrontEnd(0xC0000 | 0x20 | 0x100 | 0x10 | 0x200),
         {{"ch1_range_index", "2/3"}, {"ch2_range_index", "2/3"}, {"ch1_bw_limit", "1"}, {"ch2_coupling", "DC"},
          {"trigger_path", "AC"}}},
        {"5 mV switches nothing in", FrontEnd(0x80000), {{"ch1_range_index", "5"}, {"trigger_path", "LF-reject"}}},
        {"combinations no index makes", FrontEnd(0x30000 | 0x26 | 0x1500),
         {{"ch1_range_index", "unknown"}, {"ch2_range_index", "unknown"}, {"trigger_path", "unknown"}}},
        {"data is taken on the rising strobe only",
         [] {
             // 0x60046 is loaded once. Then register 26 changes and 24 is written 1 again while it
             // is already 1, so there is no rising edge: the load count stays 1 and the range is
             // still the one of the first word.
             Writes writes = FrontEnd(0x60000 | 0x46);
             writes.insert(writes.end(), {{26, 0x84}, {24, 1}});
             return writes;
         }(),
         {{"front_end_loads", "1"}, {"ch1_range_index", "16"}, {"trigger_path", "noise-reject"}}},
    });
}

// Register 10 chooses which serial device listens: 2 for the DAC, 1 for serial device 1. Each
// device also has its own strobe, and a strobe without the matching selection must leave no trace.
TEST(FpgaAnalogSideTest, SerialDevicesTakeOnlyWhatIsSelectedForThem)
{
    // The top two bits of a DAC word pick the channel (3, 0, 2, 1 for dac0 to dac3) and the low
    // twelve are the value: 0xD123 sets dac0 to 0x123 = 291. Serial device 1 words are 24 bits, so
    // the 0x101 in register 16 shows as 0x01. In register 22 an ADC write carries the register
    // number plus the chip: none of the upper bits for chip 0, 0x100 for chip 1, 0x8000 for both.
    // Pulses count rising edges, so a repeated 1 adds none.
    CheckStates({
        {"DAC channels from the select bits",
         {{10, 2}, {32, 0}, {34, 0xD123}, {32, 1}, {32, 0}, {34, 0x1456}, {32, 1}, {32, 0}, {34, 0x9789}, {32, 1},
          {32, 0}, {34, 0x5ABC}, {32, 1}},
         {{"dac0", "291"}, {"dac1", "1110"}, {"dac2", "1929"}, {"dac3", "2748"}}},
        {"the DAC ignores a strobe for serial device 1", {{10, 1}, {32, 0}, {34, 0xD123}, {32, 1}},
         {{"dac0", "none"}, {"serial1_words", "none"}}},
        {"serial device 1 words in order",
         {{10, 1}, {12, 0}, {14, 0x07D1}, {16, 0x30}, {12, 1}, {12, 0}, {14, 0x3822}, {16, 0x101}, {12, 1}},
         {{"serial1_words", "0x3007D1,0x013822"}}},
        {"serial device 1 ignores a strobe for the DAC", {{10, 2}, {12, 0}, {14, 1}, {12, 1}},
         {{"serial1_words", "none"}}},
        {"ADC writes to one chip, both and an unknown one",
         {{18, 0}, {20, 0xD14F}, {22, 41}, {18, 1}, {18, 0}, {20, 0x44}, {22, 0x8000 | 45}, {18, 1}, {18, 0},
          {20, 0xE600}, {22, 0x100 | 8}, {18, 1}, {18, 0}, {20, 1}, {22, 0x200 | 8}, {18, 1}},
         {{"adc0_reg41", "0xD14F"}, {"adc1_reg41", "(no line)"}, {"adc0_reg45", "0x0044"}, {"adc1_reg45", "0x0044"},
          {"adc1_reg8", "0xE600"}, {"adc0_reg8", "(no line)"}, {"adc_unknown_chip_writes", "1"}}},
        {"ADC reset and sync pulses", {{30, 1}, {30, 0}, {100, 1}, {100, 1}, {100, 0}, {100, 1}},
         {{"adc_reset_pulses", "1"}, {"adc_sync_pulses", "2"}}},
    });
}

TEST(FpgaAnalogSideTest, ChannelRoutingRegistersAreShown)
{
    // Register 38 has one bit per channel, 4 for CH1 and 8 for CH2, so 12 enables both. Bit 1 of
    // register 206 grounds CH2, and its level is the high byte of 208: 0x7F00 gives 127.
    CheckStates({
        {"both channels, CH2 grounded at 127", {{38, 12}, {116, 84}, {206, 2}, {208, 0x7F00}},
         {{"enabled_channels", "CH1+CH2"}, {"channel_order", "84"}, {"ground_ch1", "0"}, {"ground_ch2", "1"},
          {"ground_level_ch2", "127"}}},
        {"CH2 alone", {{38, 8}}, {{"enabled_channels", "CH2"}}},
    });
}

// A step that is no register write: the clock moves on by the value in milliseconds.
constexpr uint16_t kWait = 0xFFFF;
// One pulse on register 58. With a latch-gated counter the first pulse opens the gate and the
// second closes it, so a result needs two pulses with a wait between them.
const Writes kLatch = {{58, 0}, {58, 255}, {58, 0}};

// Joins the parts in order, so a latch sequence can be repeated around a wait.
Writes Steps(std::initializer_list<Writes> parts)
{
    Writes steps;
    for (const Writes& part : parts)
        steps.insert(steps.end(), part.begin(), part.end());
    return steps;
}

// Register 0x312 has three bits per counter n: bit 3n says that the period timing is done, bit
// 3n+1 that a gate has ended. For counter 1 that is 0x08 and 0x10, so 0x18 means both.
TEST(FpgaAnalogSideTest, CountersAnswerForTheChannelLatchedLast)
{
    struct Case {
        const char* what;
        Writes steps;
        uint16_t reg;
        uint16_t value;
    };
    // Fields of three bits per counter: 2 in register 108 gates by latches instead of the fixed 50
    // ms, and 3 in register 110 times 25 periods where 0 times 2. Register 106 then selects the
    // counter by bit. At 1 kHz, 25 periods need 25 ms, so a 10 ms wait ends a gate but leaves the
    // timing unfinished.
    const Writes fieldCh2Gated = {{108, 2 << 3}, {110, 3 << 3}, {106, 2}};
    const Writes lineGated = {{48, 4}, {108, 2}, {110, 0}, {106, 0x10}};
    // Reference counts are 32 bits over two registers. 50 ms at 250 MHz is 12,500,000 =
    // 0x00BEBC20, and 1 s is 0x0EE6B280. EXT and line use the 10 MHz reference: 1 s is 0x989680,
    // and two 50 Hz periods are 400,000 ticks = 0x61A80.
    const Case cases[] = {
        {"nothing before the first gate ends", {{48, 1}, {kWait, 49}}, 0x312, 0x0008},
        {"before a latch the comparator source is measured", {{48, 1}, {kWait, 50}}, 0x312, 0x0018},
        {"EXT as comparator source: silent, so counted but not timed", {{48, 5}, {kWait, 50}}, 0x312, 0x2000},
        {"channel 2 latched through 106 counts between two latches",
         Steps({{{48, 1}, {108, 2 << 6}, {110, 3 << 6}, {106, 4}}, kLatch, {{kWait, 10}}, kLatch}), 0x312, 0x0080},
        {"channel 1 latched through 114",
         Steps({{{286, 2}, {288, 1}, {114, 1}}, kLatch, {{kWait, 10}}, kLatch}), 0x312, 0x0018},
        {"the first latch after a field write opens a gate only",
         Steps({fieldCh2Gated, {{kWait, 30}}, kLatch}), 0x312, 0x0008},
        {"a field without a counter", {{108, 5}, {110, 0}, {106, 1}, {kWait, 100}}, 0x312, 0},
        {"CH1 periods begun in 50 ms", {{kWait, 50}}, 0x326, 50},
        {"their length on the 250 MHz reference, low half", {{kWait, 50}}, 0x32A, 0xBC20},
        {"their length on the 250 MHz reference, high half", {{kWait, 50}}, 0x32C, 0x00BE},
        {"2 periods of CH1 in 4 ns ticks, low half", {{kWait, 50}}, 0x32E, 0xA120},
        {"2 periods of CH1 in 4 ns ticks, high half", {{kWait, 50}}, 0x330, 0x0007},
        {"CH2 over 1 s between latches", Steps({fieldCh2Gated, kLatch, {{kWait, 1000}}, kLatch}), 0x326, 1000},
        {"their length, high half", Steps({fieldCh2Gated, kLatch, {{kWait, 1000}}, kLatch}), 0x32C, 0x0EE6},
        {"25 periods of 1 kHz in 4 ns ticks (6,250,000)", Steps({fieldCh2Gated, {{kWait, 25}}}), 0x32E, 0x5E10},
        {"50 Hz line over 1 s", Steps({lineGated, kLatch, {{kWait, 1000}}, kLatch}), 0x354, 50},
        {"its length on the 10 MHz reference", Steps({lineGated, kLatch, {{kWait, 1000}}, kLatch}), 0x358, 0x9680},
        {"2 periods of 50 Hz in 100 ns ticks", Steps({lineGated, {{kWait, 40}}}), 0x35C, 0x1A80},
        {"EXT is off", Steps({{{48, 5}, {108, 2}, {110, 3}, {106, 0x10}}, kLatch, {{kWait, 1000}}, kLatch}), 0x354, 0},
    };
    for (const Case& c : cases) {
        AnalogSide side;
        for (const auto& [reg, value] : c.steps) {
            // kWait is outside the registers the cases use, so it can share the list with them.
            // The result is read once, at the clock time the last step leaves.
            if (reg == kWait)
                side.Wait(value);
            else
                side.Write({{reg, value}});
        }
        EXPECT_EQ(side.Read(c.reg), c.value) << c.what;
    }
}

// 50 ms hold 52.5 periods of 1050 Hz and 52.55 of 1051 Hz, so a period count alone could not
// separate them. Dividing by the reference ticks can, provided those ticks span the counted
// periods and not the nominal gate.
TEST(FpgaAnalogSideTest, ReciprocalCountingTellsCloseFrequenciesApart)
{
    for (const double hz : {1050.0, 1051.0}) {
        AnalogSide side;
        side.SetCh1(SignalShape::Square, hz);
        side.Write({{108, 0}, {110, 0}, {106, 1}});
        side.Wait(50);
        const uint32_t count = side.Read(0x326) | static_cast<uint32_t>(side.Read(0x328)) << 16;
        const uint32_t reference = side.Read(0x32A) | static_cast<uint32_t>(side.Read(0x32C)) << 16;
        // An input that was not counted reads a zero reference, which would make the division
        // below meaningless.
        ASSERT_NE(reference, 0u) << hz;
        EXPECT_NEAR(count * 2.5e8 / reference, hz, 0.01) << hz;
    }
}

TEST(FpgaAnalogSideTest, ASilentInputCountsNothingAndIsNotTimed)
{
    AnalogSide side;
    // The frequency stays at 1000 Hz here, so it is the shape that has to silence the counters.
    side.SetCh1(SignalShape::Off, 1000);
    side.Wait(50);
    for (const uint16_t reg : {0x326, 0x328, 0x32A, 0x32C, 0x32E, 0x330})
        EXPECT_EQ(side.Read(reg), 0) << reg;
    // Counter 0's gate has ended (bit 1) while its timing has not (bit 0): silence yields a
    // finished result of zero, not a missing one.
    EXPECT_EQ(side.Read(0x312), 0x2);
}

}  // namespace
