// What the ADC chips' own registers do to the samples: the gain codes against the board's
// optimum, the clock phase against its good window, and the mid-code test pattern.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "acquisition_test_rig.h"
#include "platform/sim/fpga/adc_chip_effects.h"
#include "platform/sim/fpga/fpga_serial_decoders.h"

namespace {

// Two table-driven tests call the decoder and the JSON reader directly, and a third runs the whole
// rig. The direct path puts serial writes into a bare register file, lets AdcChipsDecoder take
// them, and asks AdcEffectOf for each chip's gain, fly lines and pattern under a parsed board
// configuration. The rig path sends the same words as register frames and looks at the read-out
// and raster. On both paths the value and address words go in before register 18 is toggled, as
// the toggle acts on what they hold.
struct AdcWrite {
    uint16_t chip;  // 0, 1 or 128 for both
    uint8_t reg;
    uint16_t value;
};

// Plays one serial write as register traffic: value in 20, chip and register number in 22, then 18
// low and high. Chip 128 with register 41 gives the address word 0x8029. OnWrite runs after each
// change of register 18, with the opposite level as its last argument, so the decoder sees both
// edges.
void Write(AdcChipsDecoder& chips, FpgaRegisterFile& registers, const AdcWrite& write)
{
    registers[20] = write.value;
    registers[22] = static_cast<uint16_t>(write.chip << 8 | write.reg);
    registers[18] = 0;
    chips.OnWrite(registers, 18, 1);
    registers[18] = 1;
    chips.OnWrite(registers, 18, 0);
}

// The first code fills bits 0 to 3 and the second starts at bit 4: codes 9 and 2 give 0x0629.
// Nothing is masked, so a first code above 15 would spill into the second.
uint16_t GainWord(int code4, int code3) { return static_cast<uint16_t>(0x0600 | code4 | code3 << 4); }
// The phase goes in from bit 4, where the base word has zeros: phase 2 gives 0xD12F.
uint16_t PhaseWord(int phase) { return static_cast<uint16_t>(0xD10F | phase << 4); }

AdcEffectsConfig Config(const std::string& json)
{
    AdcEffectsConfig config;
    EXPECT_EQ(ReadAdcEffectsConfig(nlohmann::json::parse(json), config), "") << json;
    return config;
}

TEST(AdcChipEffects, RegistersAgainstTheBoardSettings)
{
    // One pair per chip, in the argument order of GainWord: chip 0 is best at 9 and 2, chip 1 at 4
    // and 1.
    const std::string optimum = R"({"gain_optimum": [[9, 2], [4, 1]]})";
    struct Case {
        const char* what;
        std::string config;
        std::vector<AdcWrite> writes;
        AdcChipEffect chip0;
        AdcChipEffect chip1;
    };
    // Each step from the optimum counts 0.05 for the first gain code and 0.01 for the second.
    // Codes 7 and 6 are 2 below and 4 above on chip 0, so 1 - 0.10 + 0.04; on chip 1 they are 3
    // and 5 above, so 1 + 0.15 + 0.05. An empty phase list leaves no good phase, which is why chip
    // 1 gets fly lines at phase 1. In the pattern case the later write to chip 1 alone undoes its
    // half of the write to both.
    const Case cases[] = {
        {"nothing written", optimum, {}, {}, {}},
        {"gain codes without an optimum", "{}", {{128, 2, GainWord(0, 0)}}, {}, {}},
        {"gain at the optimum", optimum, {{0, 2, GainWord(9, 2)}, {1, 2, GainWord(4, 1)}}, {}, {}},
        {"gain off the optimum", optimum,
         {{128, 2, GainWord(7, 6)}},
         {1.0 - 0.10 + 0.04, false, false},
         {1.0 + 0.15 + 0.05, false, false}},
        {"phases in and out of the default window", "{}",
         {{0, 41, PhaseWord(2)}, {1, 41, PhaseWord(7)}},
         {},
         {1.0, true, false}},
        {"a window of the board's own", R"({"phase_window": [[0, 1], []]})",
         {{128, 41, PhaseWord(1)}},
         {},
         {1.0, true, false}},
        {"the mid-code pattern", "{}",
         {{128, 108, 4}, {128, 112, 0x807F}, {1, 108, 0}},
         {1.0, false, true},
         {}},
        {"another pattern value", "{}", {{0, 108, 4}, {0, 112, 0x1234}}, {}, {}},
    };
    // Decoder and registers start afresh for each case, so no write carries over into the next.
    for (const Case& c : cases) {
        AdcChipsDecoder chips;
        FpgaRegisterFile registers{};
        for (const AdcWrite& write : c.writes)
            Write(chips, registers, write);
        const AdcEffectsConfig config = Config(c.config);
        const AdcChipEffect chip0 = AdcEffectOf(chips, 0, config);
        const AdcChipEffect chip1 = AdcEffectOf(chips, 1, config);
        // The expected gains are sums of decimal fractions, so they are compared with a tolerance
        // and not bit for bit.
        EXPECT_NEAR(chip0.gain, c.chip0.gain, 1e-9) << c.what;
        EXPECT_NEAR(chip1.gain, c.chip1.gain, 1e-9) << c.what;
        EXPECT_EQ(chip0.flyLines, c.chip0.flyLines) << c.what;
        EXPECT_EQ(chip1.flyLines, c.chip1.flyLines) << c.what;
        EXPECT_EQ(chip0.midCodePattern, c.chip0.midCodePattern) << c.what;
        EXPECT_EQ(chip1.midCodePattern, c.chip1.midCodePattern) << c.what;
    }
}

TEST(AdcChipEffects, BoardJsonSectionIsCheckedWhole)
{
    struct Case {
        std::string json;
        bool accepted;
    };
    // The first row sits on the limits: gain codes up to 15 and 7, phases 0 to 7, and phase lists
    // of different lengths. The refused rows step just past a limit, give only one chip, use the
    // wrong nesting or an unknown key, or are no object at all.
    const Case cases[] = {
        {R"({"gain_optimum": [[15, 7], [0, 0]], "phase_window": [[0, 7], [3]]})", true},
        {R"({"gain_optimum": [[16, 2], [9, 2]]})", false},
        {R"({"gain_optimum": [[9, 8], [9, 2]]})", false},
        {R"({"gain_optimum": [[9, 2]]})", false},
        {R"({"gain_optimum": [[9], [9, 2]]})", false},
        {R"({"phase_window": [[2, 8], [2]]})", false},
        {R"({"phase_window": [[2, 3]]})", false},
        {R"({"phase_window": [2, 3]})", false},
        {R"({"phase": [[2], [3]]})", false},
        {R"([1])", false},
    };
    for (const Case& c : cases) {
        AdcEffectsConfig config;
        const std::string reason = ReadAdcEffectsConfig(nlohmann::json::parse(c.json), config);
        // An empty reason means the section was accepted.
        EXPECT_EQ(reason.empty(), c.accepted) << c.json << ": " << reason;
        if (!c.accepted) {
            // A refused section leaves the configuration at its defaults, even when part of it was
            // well formed.
            EXPECT_EQ(config, AdcEffectsConfig{}) << c.json;
        } else {
            // An accepted section must survive being written out as JSON and read back.
            AdcEffectsConfig again;
            EXPECT_EQ(ReadAdcEffectsConfig(AdcEffectsConfigJson(config), again), "");
            EXPECT_EQ(again, config);
        }
    }
}

// Sends the same value and address words as Write above, but as frames through the rig, with
// register 18 raised and then lowered.
void WriteAdc(AcquisitionRig& rig, uint16_t chip, uint8_t reg, uint16_t value)
{
    rig.Write(20, value);
    rig.Write(22, static_cast<uint16_t>(chip << 8 | reg));
    rig.Write(18, 1);
    rig.Write(18, 0);
}

// CH1 carries a sine; the pattern makes the chip deliver 127 instead, and a bad clock phase
// makes about one sample in 50 jump, in the read-out and as tall columns in the raster.
TEST(AdcChipEffects, PatternAndBadPhaseShowInTheSamplesAndTheRaster)
{
    struct Case {
        int phase;
        bool jumps;
    };
    const Case cases[] = {{4, false}, {0, true}};
    for (const Case& c : cases) {
        AcquisitionRig rig;
        rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0);
        rig.CentreBothAt500mV();
        rig.Record7kAt200us();
        rig.Write(38, 4);
        rig.ExportOneSampleAColumn();
        // Both chips get the pattern, so the sine on CH1 must vanish from the samples and any code
        // other than 127 comes from the clock phase.
        WriteAdc(rig, 128, 108, 4);
        WriteAdc(rig, 128, 112, 0x807F);
        WriteAdc(rig, 0, 41, PhaseWord(c.phase));
        rig.Restart();
        // The record lasts 7000 × 400 ns = 2.8 ms, so 50 ms on the manual clock leaves ample time
        // for it.
        rig.Advance(50);
        rig.Write(128, 1);

        // With the trigger in the middle, the 7000 points begin 3500 before it.
        const std::vector<uint8_t> samples = rig.ReadChannel(1, -3500, 16, 7000);
        const auto off = static_cast<int>(std::ranges::count_if(samples, [](uint8_t code) { return code != 127; }));
        std::vector<uint8_t> raster = rig.ReadRaster();
        int tallColumns = 0;
        for (int column = 1; column < 699; ++column) {
            int lit = 0;
            for (int row = 0; row < 200; ++row)
                lit += raster[static_cast<size_t>(row * 700 + column)] != 0 ? 1 : 0;
            // A flat trace lights few rows of a column; a jump drawn as a vector lights more than
            // 20 of the 200.
            tallColumns += lit > 20 ? 1 : 0;
        }
        if (c.jumps) {
            // One in 50 of 7000 samples is 140; the bounds of 70 and 280 allow half to double
            // that.
            EXPECT_GT(off, 7000 / 100) << c.phase;
            EXPECT_LT(off, 7000 / 25) << c.phase;
            EXPECT_GT(tallColumns, 0) << c.phase;
        } else {
            EXPECT_EQ(off, 0) << c.phase;
            EXPECT_EQ(tallColumns, 0) << c.phase;
        }
    }
}

}  // namespace
