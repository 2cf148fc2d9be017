// The front-end, DAC, channel, ADC and counter-field sequences: the frames each call writes.

#include <gtest/gtest.h>

#include <functional>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "support/fpga_sequences_rig.h"

namespace {

// The run-information fields the sequences read, at their stored offsets.
void PutState(_SysRunInfo& info, size_t offset, int16_t value) { Store(info.bytes, LeField<int16_t>{offset}, value); }

// The offset counts from the start of the channel's own vertical record, unlike PutState, whose
// offsets count from the start of the whole record.
void PutChannel16(_SysRunInfo& info, size_t channel, size_t offset, int16_t value)
{
    Store(info.bytes, InVerticalRecord(channel, LeField<int16_t>{offset}), value);
}

// Positions are 32 bits wide and signed, which lets the level compare rows use values outside the
// code range, such as 300 and -5.
void PutChannel32(_SysRunInfo& info, size_t channel, size_t offset, int32_t value)
{
    Store(info.bytes, InVerticalRecord(channel, LeField<int32_t>{offset}), value);
}

// Byte offsets into the whole record. They are spelled out here so that the frames are checked
// against the stored layout.
constexpr size_t kRunStatus = 0, kSourceOnMask = 4, kAcqOnMask = 6, kChannelOrder = 26, kTrigCoupling = 152,
                 kMultiScope = 998;
// Byte offsets within one channel's vertical record. A coupling of 0 is DC, 1 is AC and 2 is
// grounded.
constexpr size_t kCoupling = 2, kBandwidthLimit = 10, kAcqPosition = 16, kVoltsDivIndex = 20, kPosition = 28;

// CH1 at index 9 DC, CH2 at index 12 AC with the bandwidth limit, trigger coupling 0.
void FrontEndExample(_SysRunInfo& info)
{
    PutChannel16(info, 0, kVoltsDivIndex, 9);
    PutChannel16(info, 0, kCoupling, 0);
    PutChannel16(info, 1, kVoltsDivIndex, 12);
    PutChannel16(info, 1, kCoupling, 1);
    PutChannel16(info, 1, kBandwidthLimit, 1);
}

// Bit 0 of the mask is CH1 and bit 1 is CH2; higher bits stand for other sources, so 0x4A has CH2
// on and CH1 off.
void Channels(_SysRunInfo& info, int16_t onMask, int16_t order)
{
    PutState(info, kSourceOnMask, onMask);
    PutState(info, kChannelOrder, order);
}

// The word is 0x600 plus the second code in bits 4 to 6 and the first in bits 0 to 3: codes 5 and
// 3 give 0x635. Register 17 holds the same codes elsewhere, the second from bit 9 and the first
// from bit 5, added to 0x200E: 0x600 and 0xA0 make 0x26AE.
RegWrites GainWrites(int chip, int word, int reg17)
{
    RegWrites writes;
    for (const int reg : {2, 5, 8, 11, 14})
        Append(writes, AdcWrite(chip, reg, word));
    Append(writes, AdcWrite(chip, 17, reg17));
    Append(writes, AdcWrite(chip, 15, 0x4008));
    return writes;
}

struct Case {
    const char* what;
    std::function<void(FpgaSequencesRig&)> before;  // its writes are not checked
    std::function<int(FpgaSequencesRig&)> call;
    int result;
    RegWrites writes;
    // Time the call itself must take on the virtual clock. A row that leaves it out requires a
    // call that does not wait.
    int64_t pauseMs = 0;
};

TEST(FpgaSequencesTest, EachCallWritesItsFrames)
{
    const auto nothing = [](FpgaSequencesRig&) {};
    // In the counter field rows each channel has a 3-bit slot in registers 108 and 110 and its own
    // strobe bit in 106. With channel 0 at field 2, value 3, setting channel 1 to field 2, value 1
    // gives 2 << 3 | 2 = 0x12 and 1 << 3 | 3 = 0x0B. The strobe goes 3, 1, 3, so only channel 1's
    // bit drops. Calls with a channel or value out of range write nothing.
    const Case cases[] = {
        {"front-end word of the example", [](FpgaSequencesRig& r) { FrontEndExample(*r.info); },
         [](FpgaSequencesRig& r) { return r.seq.LoadFrontEndWord(r.info.get()); }, 0,
         Strobed(24, {{26, 0xA485}, {28, 0x0E}}), 10},
        {"front-end word in MultiScope does not wait",
         [](FpgaSequencesRig& r) {
             FrontEndExample(*r.info);
             // The settings and the expected word are those of the row above; only the 10 ms wait
             // goes away.
             PutState(*r.info, kMultiScope, 1);
         },
         [](FpgaSequencesRig& r) { return r.seq.LoadFrontEndWord(r.info.get()); }, 0,
         Strobed(24, {{26, 0xA485}, {28, 0x0E}}), 0},
        {"front-end word: CH1 2 mV AC, CH2 20 V DC limited, HF reject",
         [](FpgaSequencesRig& r) {
             PutChannel16(*r.info, 0, kVoltsDivIndex, 4);
             PutChannel16(*r.info, 0, kCoupling, 1);
             PutChannel16(*r.info, 1, kVoltsDivIndex, 16);
             PutChannel16(*r.info, 1, kBandwidthLimit, 1);
             // The expected low half is the OR of the separate bits, 0x76A0, and the upper half
             // changes from 0x0E to 0x0F.
             PutState(*r.info, kTrigCoupling, 2);
         },
         [](FpgaSequencesRig& r) { return r.seq.LoadFrontEndWord(r.info.get()); }, 0,
         Strobed(24, {{26, 0x20 | 0x80 | 0x1400 | 0x4000 | 0x200 | 0x2000}, {28, 0x0F}}), 10},
        {"front-end word with an index beyond the table", [](FpgaSequencesRig& r) {
             // CH1 is left at a usable index, yet nothing may be written: one bad channel rejects
             // the whole word before the first frame.
             PutChannel16(*r.info, 1, kVoltsDivIndex, 19);
         },
         [](FpgaSequencesRig& r) { return r.seq.LoadFrontEndWord(r.info.get()); }, -1, {}},
        {"front-end word without a record", nothing,
         [](FpgaSequencesRig& r) { return r.seq.LoadFrontEndWord(nullptr); }, -1, {}},

        {"DAC value 4096", nothing, [](FpgaSequencesRig& r) { r.seq.WriteDac(3, 4096); return 0; }, 0, {}},
        {"DAC value 4095 on channel 3", nothing, [](FpgaSequencesRig& r) { r.seq.WriteDac(3, 4095); return 0; },
         0, Strobed(32, {{10, 2}, {34, 0x5FFF}})},
        {"DAC channel 0", nothing, [](FpgaSequencesRig& r) { r.seq.WriteDac(0, 0x123); return 0; }, 0,
         Strobed(32, {{10, 2}, {34, 0xD123}})},
        {"DAC channel 4", nothing, [](FpgaSequencesRig& r) { r.seq.WriteDac(4, 1); return 0; }, 0, {}},

        {"counter field of channel 1", nothing,
         [](FpgaSequencesRig& r) { r.seq.SetChannelField(1, 2, 3); return 0; }, 0,
         {{108, 2 << 3}, {110, 3 << 3}, {106, 0x2}, {106, 0}, {106, 0x2}}},
        {"counter field of channel 5 uses channel 4's slot and strobe bit", nothing,
         [](FpgaSequencesRig& r) { r.seq.SetChannelField(5, 1, 6); return 0; }, 0,
         {{108, 1}, {110, 6}, {106, 0x10}, {106, 0}, {106, 0x10}}},
        {"counter fields keep the other channels' slots and strobe bits",
         [](FpgaSequencesRig& r) { r.seq.SetChannelField(0, 2, 3); },
         [](FpgaSequencesRig& r) { r.seq.SetChannelField(1, 2, 1); return 0; }, 0,
         {{108, 0x12}, {110, 0x0B}, {106, 0x3}, {106, 0x1}, {106, 0x3}}},
        {"counter field of channel 6", nothing,
         [](FpgaSequencesRig& r) { r.seq.SetChannelField(6, 2, 3); return 0; }, 0, {}},
        {"second strobed pair", nothing, [](FpgaSequencesRig& r) { r.seq.WriteStrobedPair(1, 2, 3); return 0; },
         0, {{286, 2}, {288, 3}, {114, 1}, {114, 0}, {114, 1}}},
        {"an unknown pair slot acts as the first", nothing,
         [](FpgaSequencesRig& r) { r.seq.WriteStrobedPair(7, 2, 3); return 0; }, 0,
         {{108, 2}, {110, 3}, {106, 1}, {106, 0}, {106, 1}}},

        {"gain codes of chip 0", nothing, [](FpgaSequencesRig& r) { r.seq.SetAdcGainCodes(0, 5, 3); return 0; },
         0, GainWrites(0, 0x635, 0x26AE)},
        {"gain codes of both chips write register 8 to each", nothing,
         [](FpgaSequencesRig& r) { r.seq.SetAdcGainCodes(128, 0x1F, 0xF); return 0; }, 0,
         [] {
             // Chip 128 addresses both chips at once, but register 8 has to go to each in turn
             // because chip 1 may hold top bits of its own there. Only the low 4 and 3 bits of the
             // codes are used, so 0x1F and 0xF give 0x67F.
             RegWrites writes = AdcWrite(128, 2, 0x67F);
             Append(writes, AdcWrite(128, 5, 0x67F));
             Append(writes, AdcWrite(0, 8, 0x67F));
             Append(writes, AdcWrite(1, 8, 0x67F));
             for (const auto& [reg, value] : RegWrites{{11, 0x67F}, {14, 0x67F}, {17, 0x2FEE}, {15, 0x4008}})
                 Append(writes, AdcWrite(128, reg, value));
             return writes;
         }()},
        {"gain codes keep chip 1's register-8 top bits", [](FpgaSequencesRig& r) { r.seq.InitAdcs(4, 4); },
         [](FpgaSequencesRig& r) { r.seq.SetAdcGainCodes(1, 2, 1); return 0; }, 0,
         [] {
             RegWrites writes = GainWrites(1, 0x612, 0x224E);
             // An ADC write puts the data out first and then the address in register 22, with the
             // chip in the upper byte: 0x108 is chip 1, register 8. The value to patch is
             // therefore the entry just before the match, and a match is never the first entry.
             for (size_t i = 0; i < writes.size(); ++i)
                 if (writes[i] == RegWrite{22, 0x108})
                     writes[i - 1].second = 0xE612;
             return writes;
         }()},
        {"gain codes of chip 2", nothing, [](FpgaSequencesRig& r) { r.seq.SetAdcGainCodes(2, 1, 1); return 0; },
         0, {}},
        {"ADC phases, the second out of range", nothing,
         [](FpgaSequencesRig& r) { r.seq.SetAdcPhase(4, 8); return 0; }, 0, AdcWrite(0, 41, 0xD14F)},
        {"checked ADC write to chip 2", nothing,
         [](FpgaSequencesRig& r) { r.seq.WriteAdcRegChecked(2, 22, 1); return 0; }, 0, {}},

        {"serial device 1", nothing, [](FpgaSequencesRig& r) { r.seq.InitSerialDevice1(); return 0; }, 0,
         [] {
             // Three words with two pauses of 100 ms make the 200 ms expected for this row.
             RegWrites writes = Strobed(12, {{10, 1}, {14, 0x07D1}, {16, 0x30}});
             Append(writes, Strobed(12, {{10, 1}, {14, 0xF120}, {16, 0x4F}}));
             Append(writes, Strobed(12, {{10, 1}, {14, 0x3822}, {16, 0x01}}));
             return writes;
         }(),
         200},

        {"both channels in order 0", [](FpgaSequencesRig& r) { Channels(*r.info, 3, 0); },
         [](FpgaSequencesRig& r) { return r.seq.ApplyChannelOrder(r.info.get()); }, 0, {{116, 1}, {38, 12}}},
        {"both channels in order 1", [](FpgaSequencesRig& r) { Channels(*r.info, 3, 1); },
         [](FpgaSequencesRig& r) { return r.seq.ApplyChannelOrder(r.info.get()); }, 0, {{116, 84}, {38, 12}}},
        {"CH1 alone", [](FpgaSequencesRig& r) { Channels(*r.info, 1, 1); },
         [](FpgaSequencesRig& r) { return r.seq.ApplyChannelOrder(r.info.get()); }, 0, {{116, 0}, {38, 4}}},
        {"CH2 alone, with other sources on", [](FpgaSequencesRig& r) { Channels(*r.info, 0x4A, 0); },
         [](FpgaSequencesRig& r) { return r.seq.ApplyChannelOrder(r.info.get()); }, 0, {{116, 1}, {38, 8}}},
        {"no channel", [](FpgaSequencesRig& r) { Channels(*r.info, 0, 0); },
         [](FpgaSequencesRig& r) { return r.seq.ApplyChannelOrder(r.info.get()); }, 0, {{116, 1}, {38, 0}}},
        {"stopped: only the channels of the acquired frame",
         [](FpgaSequencesRig& r) {
             Channels(*r.info, 3, 1);
             // When stopped, the channels that are on are cut down to those acquired: 3 & 1 leaves
             // CH1, so register 38 gets 1 << 2 = 4 and register 116 gets the same 0 as for CH1
             // alone.
             PutState(*r.info, kAcqOnMask, 1);
             PutState(*r.info, kRunStatus, run_status::kStop);
         },
         [](FpgaSequencesRig& r) { return r.seq.ApplyChannelOrder(r.info.get()); }, 0, {{116, 0}, {38, 4}}},
        {"MultiScope writes the order as it is, an unknown order as 0",
         [](FpgaSequencesRig& r) {
             // Order 5 is not a known one and is written as 0. Outside MultiScope the same two
             // channels in order 0 would put 1 in register 116.
             Channels(*r.info, 3, 5);
             PutState(*r.info, kMultiScope, 1);
         },
         [](FpgaSequencesRig& r) { return r.seq.ApplyChannelOrder(r.info.get()); }, 0, {{116, 0}, {38, 12}}},

        {"nothing grounded", nothing, [](FpgaSequencesRig& r) { return r.seq.ApplyLevelCompare(r.info.get()); }, 0,
         {{206, 0}, {208, 0}}},
        {"grounded CH1 above the code range",
         [](FpgaSequencesRig& r) {
             PutChannel16(*r.info, 0, kCoupling, 2);
             // The codes are 8 bits wide, so 300 is held at 255, in CH1's low byte. CH2 is not
             // grounded: its bit in register 206 stays 0 and its position of 90 does not appear.
             PutChannel32(*r.info, 0, kPosition, 300);
             PutChannel32(*r.info, 1, kPosition, 90);
         },
         [](FpgaSequencesRig& r) { return r.seq.ApplyLevelCompare(r.info.get()); }, 0, {{206, 1}, {208, 0x00FF}}},
        {"both grounded, CH2 below the code range",
         [](FpgaSequencesRig& r) {
             for (size_t channel : {0, 1})
                 PutChannel16(*r.info, channel, kCoupling, 2);
             PutChannel32(*r.info, 0, kPosition, 100);
             // A negative position is held at 0 and does not wrap: the upper byte stays 0, while
             // CH1's 100 gives 0x64 in the lower one.
             PutChannel32(*r.info, 1, kPosition, -5);
         },
         [](FpgaSequencesRig& r) { return r.seq.ApplyLevelCompare(r.info.get()); }, 0, {{206, 3}, {208, 0x0064}}},
        {"stopped: grounded CH2 at its acquired position",
         [](FpgaSequencesRig& r) {
             PutChannel16(*r.info, 1, kCoupling, 2);
             PutChannel32(*r.info, 1, kPosition, 50);
             // While stopped the acquired position counts, not the current one: 200 is 0xC8 in
             // CH2's upper byte, and the 50 set above has no effect.
             PutChannel32(*r.info, 1, kAcqPosition, 200);
             PutState(*r.info, kRunStatus, run_status::kStop);
         },
         [](FpgaSequencesRig& r) { return r.seq.ApplyLevelCompare(r.info.get()); }, 0, {{206, 2}, {208, 0xC800}}},
        {"level compare without a record", nothing,
         [](FpgaSequencesRig& r) { return r.seq.ApplyLevelCompare(nullptr); }, -1, {}},
    };
    for (const Case& c : cases) {
        FpgaSequencesRig rig;
        c.before(rig);
        // The write count and the clock are taken after the preparation, since that may write and
        // wait itself, as InitAdcs does.
        const size_t first = rig.WriteCount();
        const int64_t start = rig.clock.NowMs();
        EXPECT_EQ(c.call(rig), c.result) << c.what;
        EXPECT_EQ(rig.WritesSince(first), c.writes) << c.what;
        EXPECT_EQ(rig.clock.NowMs() - start, c.pauseMs) << c.what;
    }
}

TEST(FpgaSequencesTest, StoredGainCodesAreWhatTheAdcInitialisationApplies)
{
    FpgaSequencesRig rig;
    rig.seq.SetAdcGainCodes(0, 9, 2);
    rig.seq.SetAdcGainCodes(1, 3, 5);
    // The initialisation writes the codes stored by the two calls before it and does not reset
    // them. Chip 0 with 9 and 2 gives 0x0629 and 0x252E; chip 1 with 3 and 5 gives 0x0653, with
    // 0xE000 added in register 8.
    rig.seq.InitAdcs(0, 7);
    EXPECT_EQ(rig.State("adc0_reg2"), "0x0629");
    EXPECT_EQ(rig.State("adc0_reg17"), "0x252E");
    EXPECT_EQ(rig.State("adc1_reg14"), "0x0653");
    EXPECT_EQ(rig.State("adc1_reg8"), "0xE653");
    // Phases 0 and 7 are the two ends of the range, placed in bits 4 to 6: 0xD10F and 0xD17F.
    EXPECT_EQ(rig.State("adc0_reg41"), "0xD10F");
    EXPECT_EQ(rig.State("adc1_reg41"), "0xD17F");
}

TEST(FpgaSequencesTest, FieldChangesAreStamped)
{
    FpgaSequencesRig rig;
    // Before the first field change there is no stamp, which is distinct from a stamp of 0.
    EXPECT_FALSE(rig.seq.FieldChangeStamp());
    const int64_t start = rig.clock.NowMs();
    rig.seq.SetChannelField(0, 2, 3);
    EXPECT_EQ(rig.seq.FieldChangeStamp(), start);
    rig.clock.Advance(250);
    // Both ways of writing a field move the same stamp, so it tells when a gate was last
    // restarted, whichever path was used.
    rig.seq.WriteStrobedPair(1, 2, 3);
    EXPECT_EQ(rig.seq.FieldChangeStamp(), start + 250);
}

}  // namespace
