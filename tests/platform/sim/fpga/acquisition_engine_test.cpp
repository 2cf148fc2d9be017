// The acquisition engine's contract with the program: register scripts as the program sends
// them, and what the registers, the FIFO, the raster and the counters answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>
#include <numbers>

#include "acquisition_test_rig.h"
#include "platform/fpga_registers.h"

namespace {

// The notices once none has come for a while (some come through the notifier thread).
int SettledNotices()
{
    // Polls once a millisecond and returns after 20 equal readings in a row; a change starts the
    // count again. The limit of 1000 rounds ends the wait even if notices keep coming.
    int seen = gFrameNotices;
    for (int quiet = 0, waited = 0; quiet < 20 && waited < 1000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = gFrameNotices;
        quiet = now == seen ? quiet + 1 : 0;
        seen = now;
    }
    return seen;
}

// The low three bits tell the run state. The cases below see 3 while the record fills or auto
// sweep waits, 4 when normal sweep is ready for a trigger, 1 after an auto frame and 2 after a
// triggered or forced one.
uint16_t RunField(AcquisitionRig& rig) { return rig.Read(0x302) & 0x7; }

// CH1 at 0 V DC, centred at 500 mV/div, alone in the raster of the 7K record with one sample a
// column; restarted, and a frame later.
void RunCh1AtZeroVolts(AcquisitionRig& rig)
{
    rig.SetSignal(SimInput::Ch1, SignalShape::Dc, 0, 0, 0.0);
    rig.CentreBothAt500mV();
    rig.Record7kAt200us();
    // Register 38 chooses the channels in the raster: 4 is CH1 alone, 12 is both.
    rig.Write(38, 4);
    rig.ExportOneSampleAColumn();
    rig.Restart();
    rig.Advance(50);
}

// CH1 a 1 kHz 2 Vpp sine at 500 mV/div (codes 77..177), the 7K record, edge on CH1.
void SineOnCh1WithEdgeTrigger(AcquisitionRig& rig, uint16_t level, uint16_t slope)
{
    rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0);
    rig.CentreBothAt500mV();
    rig.Record7kAt200us();
    // 84 is the trigger type, 48 the source, 92 the slope (0 rising, 1 falling) and 88 the level
    // in codes. At 50 codes per volt around 127, level 152 is 0.5 V, which the sine reaches at 30
    // degrees, while 230 lies above its peak of 177 and gives no trigger.
    rig.Write(84, 0);
    rig.Write(48, 0);
    rig.Write(92, slope);
    rig.Write(88, level);
}

// FIFO counter measurement as the program's fresh measurement does it (field 0, value 0).
double MeasureChannel0(AcquisitionRig& rig)
{
    rig.Write(108, 0);
    rig.Write(110, 0);
    // The pulse on 106 starts a fresh measurement, so it follows the two selections above.
    for (const uint16_t level : {1, 0, 1})
        rig.Write(106, level);
    // Waits for a ready bit on the simulated clock, which moves only when the rig advances it. The
    // last read decides, so a bit that rises on the final step still counts.
    const auto poll = [&rig](uint16_t bit) {
        for (int tries = 0; tries < 1001 && (rig.Read(0x312) & bit) == 0; ++tries)
            rig.Advance(1);
        return (rig.Read(0x312) & bit) != 0;
    };
    if (!poll(0x2))
        return -1;
    // The count covers a gate of 0.05 s: 50 periods of a 1 kHz signal give 50 / 0.05 = 1000 Hz.
    const double hz = rig.Read32(0x326) / 0.05;
    // At 100 Hz or less the gate holds five periods at most, too few for a fine result. The length
    // of one period in 2 ns ticks is used instead: 25000000 ticks are 0.05 s, hence 20 Hz.
    if (hz <= 100.0) {
        if (!poll(0x1))
            return -1;
        return 1.0 / (rig.Read32(0x32E) * 2e-9);
    }
    // The nominal gate is about 12500000 ticks of 4 ns. Dividing by the ticks that the counted
    // periods really took removes the error of up to one period in the coarse value.
    return hz * 12500000.186 / rig.Read32(0x32A);
}

// One row of the contract table. The name becomes part of the test name, so it must be unique and
// made of letters and digits.
struct ContractCase {
    const char* name;
    std::function<void(AcquisitionRig&)> run;
};

const ContractCase kContract[] = {
    {"FrontEndWordSetsRangesCouplingAndPath",
     [](AcquisitionRig& rig) {
         rig.LoadFrontEnd(0xEA485);
         EXPECT_EQ(rig.State("ch1_volts_div"), "0.1");
         EXPECT_EQ(rig.State("ch1_coupling"), "DC");
         EXPECT_EQ(rig.State("ch2_volts_div"), "1");
         EXPECT_EQ(rig.State("ch2_coupling"), "AC");
         EXPECT_EQ(rig.State("ch2_bw_limit"), "1");
         EXPECT_EQ(rig.State("trigger_path"), "DC");
         // What the settings do: CH1 passes 0.2 V as 50 codes, CH2 drops its 3 V mean.
         rig.SetSignal(SimInput::Ch1, SignalShape::Dc, 0, 0, 0.2);
         rig.SetSignal(SimInput::Ch2, SignalShape::Dc, 0, 0, 3.0);
         // Range 9 is the 0.1 V/div set on CH1 and range 12 the 1 V/div set on CH2, so both
         // channels have zero volts at code 127.
         rig.WriteDac(0, rig.truth.At(0, 9).centre);
         rig.WriteDac(1, rig.truth.At(1, 12).centre);
         rig.Restart();
         rig.Advance(100);
         // A division is 25 codes, so 0.2 V at 0.1 V/div is two divisions: 127 + 50 = 177. On CH2
         // the 3 V would give 127 + 75 = 202 if AC coupling did not remove them.
         EXPECT_EQ(rig.ReadChannel(1, 0, 16, 1)[0], 177);
         EXPECT_EQ(rig.ReadChannel(2, 0, 16, 1)[0], 127);
     }},
    {"OffsetDacPlacesZeroVoltsThroughTheTruth",
     [](AcquisitionRig& rig) {
         rig.SetSignal(SimInput::Ch1, SignalShape::Dc, 0, 0, 0.0);
         rig.CentreBothAt500mV();
         rig.Restart();
         rig.Advance(100);
         EXPECT_EQ(rig.ReadChannel(1, 0, 16, 1)[0], 127);
         const RangeTruth& truth = rig.truth.At(0, kRange500mV);
         // The truth gives the DAC steps for one code, so 75 codes are 75 * up steps away from the
         // centre. The DAC takes whole steps, hence the rounding, and zero volts moves from 127 to
         // 202.
         rig.WriteDac(0, static_cast<int>(std::lround(truth.centre - 75 * truth.up)));
         rig.Restart();
         rig.Advance(100);
         EXPECT_EQ(rig.ReadChannel(1, 0, 16, 1)[0], 202);
     }},
    {"TimeBaseFromPrescaleCountAndInterpolation",
     [](AcquisitionRig& rig) {
         rig.Write(42, 8);
         rig.Write(44, 5);
         // The count is in units of 5 ns here: 5 gives 25 ns, and the 40 used by the roll case
         // gives 200 ns.
         EXPECT_EQ(rig.State("ts_ns"), "25");
         rig.Write(232, 1);
         rig.Write(236, 50);
         // With interpolation on, the sample time is 1 ns although the count in 44 is still 5.
         EXPECT_EQ(rig.State("ts_ns"), "1");
     }},
    {"EdgeTriggerLandsOnTheKeptSampleAndStepsPickAddresses",
     [](AcquisitionRig& rig) {
         SineOnCh1WithEdgeTrigger(rig, 152, 0);
         rig.Restart();
         rig.Advance(20);
         // The read starts 3500 samples before the trigger, so index 3500 is address 0. It must be
         // the first sample at or above the level, with index 3499 still below it.
         const std::vector<uint8_t> rising = rig.ReadChannel(1, -3500, 16, 7000);
         EXPECT_GE(rising[3500], 152);
         EXPECT_LT(rising[3499], 152);

         // The step holds whole samples in the high digit and tenths in the low one: 16 is 0x10,
         // one sample, and 0x25 is 2.5. So 2800 steps span the same 7000 samples.
         const std::vector<uint8_t> stepped = rig.ReadChannel(1, -3500, 0x25, 2800);
         // Fractional addresses are cut, not rounded or interpolated: k = 1 reads sample 2 (from
         // 2.5) and k = 2 reads sample 5.
         for (size_t k = 0; k < stepped.size(); ++k)
             ASSERT_EQ(stepped[k], rising[k * 25 / 10]) << k;

         rig.Write(92, 1);
         rig.Restart();
         rig.Advance(20);
         const std::vector<uint8_t> falling = rig.ReadChannel(1, -3500, 16, 7000);
         EXPECT_LT(falling[3500], 152);
         EXPECT_GE(falling[3499], 152);
     }},
    {"NormalSweepWaitsReadyUntilForced",
     [](AcquisitionRig& rig) {
         SineOnCh1WithEdgeTrigger(rig, 230, 0);
         // Register 72 is the sweep mode: 0 auto, 1 normal, 3 single. In normal mode the level out
         // of reach must hold off the frame for good, well past the time after which auto sweep
         // gives up.
         rig.Write(72, 1);
         rig.Restart();
         rig.Advance(1);
         EXPECT_EQ(RunField(rig), 3);  // filling the pre-trigger part
         rig.Advance(200);
         EXPECT_EQ(rig.Read(0x324), 0);
         EXPECT_EQ(RunField(rig), 4);
         EXPECT_EQ(rig.Read(0x302) >> 4, 4);
         // A pulse on 222 forces the trigger; the frame then completes as if the edge had come.
         for (const uint16_t level : {0, 1, 0})
             rig.Write(222, level);
         rig.Advance(5);
         EXPECT_EQ(rig.Read(0x324), 1);
         EXPECT_EQ(RunField(rig), 2);
     }},
    {"AutoSweepFramesAfterItsTimeOut",
     [](AcquisitionRig& rig) {
         SineOnCh1WithEdgeTrigger(rig, 230, 0);
         rig.Write(72, 0);
         rig.Restart();
         // The two advances bracket the time-out: there is no frame after 30 ms, and one after 50
         // ms.
         rig.Advance(30);
         EXPECT_EQ(rig.Read(0x324), 0);
         EXPECT_EQ(RunField(rig), 3);
         rig.Advance(20);
         EXPECT_EQ(rig.Read(0x324), 1);
         EXPECT_EQ(RunField(rig), 1);
         // The text after the first blank names what ended the wait, here the time-out and not an
         // edge.
         EXPECT_EQ(rig.State("memory_frame").substr(rig.State("memory_frame").find(' ') + 1), "auto");
     }},
    {"SingleSweepTakesOneFrameUntilARestart",
     [](AcquisitionRig& rig) {
         SineOnCh1WithEdgeTrigger(rig, 152, 0);
         rig.Write(72, 3);
         rig.Restart();
         rig.Advance(20);
         // The count is absolute, so this needs gFrameNotices to be 0 when the case begins.
         EXPECT_EQ(SettledNotices(), 1);
         EXPECT_EQ(RunField(rig), 2);
         // Another simulated second would hold many frames if the sweep ran on.
         for (int step = 0; step < 100; ++step)
             rig.Advance(10);
         EXPECT_EQ(SettledNotices(), 1);
         EXPECT_EQ(rig.State("frames_since_restart"), "1");
         rig.Restart();
         rig.Advance(20);
         EXPECT_EQ(SettledNotices(), 2);
     }},
    {"HeldFrameReadsTheSameAndSignalsNothing",
     [](AcquisitionRig& rig) {
         // The noise gives each capture its own values, so equal reads below mean the same frame
         // and not just the same waveform.
         rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0, 0.0, 0.05);
         rig.CentreBothAt500mV();
         rig.Record7kAt200us();
         rig.Write(38, 4);
         rig.ExportOneSampleAColumn();
         rig.Restart();
         rig.Advance(50);
         ASSERT_EQ(rig.Read(0x324), 1);
         rig.Write(128, 1);
         // Taken after the hold and once settled, so a notice still on its way from the last frame
         // is not counted against the held time.
         const int notices = SettledNotices();
         rig.Advance(100);
         const std::vector<uint8_t> first = rig.ReadChannel(1, -3500, 16, 7000);
         const std::vector<uint8_t> raster = rig.ReadRaster();
         EXPECT_EQ(rig.ReadChannel(1, -3500, 16, 7000), first);
         EXPECT_EQ(rig.ReadRaster(), raster);
         EXPECT_FALSE(LitRows(raster).empty());
         EXPECT_EQ(SettledNotices(), notices);
         // The status keeps the value it has with a complete frame; the fault test below sees
         // 0x100 when there are none.
         EXPECT_EQ(rig.Read(0x334), 0x500);
     }},
    {"DeepStreamEndsInWholeBlocks",
     [](AcquisitionRig& rig) {
         SineOnCh1WithEdgeTrigger(rig, 152, 0);
         rig.Restart();
         rig.Advance(20);
         const std::vector<uint8_t> channel = rig.ReadChannel(1, -3500, 16, 7000);
         // Selection 5 latches the deep stream, while ReadChannel above reads a single channel of
         // the same frame, so both must hold the same samples.
         rig.LatchFifo(5, -3500, 16);
         EXPECT_EQ(rig.Read(0x30E), 1);
         // Two header bytes and 7000 samples make 7002 bytes; 6 zeros fill them up to 7008. The
         // test stops here on another length, because the slices below rely on it.
         ASSERT_EQ(rig.Read(0x320), 7008);
         const std::vector<uint8_t> deep = rig.Bulk(64, 7008);
         EXPECT_EQ(deep[0], 0xAA);
         EXPECT_EQ(deep[1], 0x55);
         EXPECT_EQ(std::vector<uint8_t>(deep.begin() + 2, deep.begin() + 7002), channel);
         EXPECT_EQ(std::vector<uint8_t>(deep.begin() + 7002, deep.end()), std::vector<uint8_t>(6, 0));
         // Once the stream is used up, the length register gives the end code in place of a byte
         // count.
         EXPECT_EQ(rig.Read(0x320), 0xFFFF);
         EXPECT_EQ(rig.Read(0x30E), 1);  // the end code is there to be read
     }},
    {"GroundedChannelIsAFlatLine",
     [](AcquisitionRig& rig) {
         SineOnCh1WithEdgeTrigger(rig, 152, 0);
         // 206 grounds CH1 and 208 gives the code that it then shows. The sine is still applied,
         // so a flat record proves that the input is cut off.
         rig.Write(206, 1);
         rig.Write(208, 177);
         rig.Write(38, 4);
         rig.ExportOneSampleAColumn();
         rig.Restart();
         rig.Advance(50);
         EXPECT_EQ(rig.ReadChannel(1, -3500, 16, 7000), std::vector<uint8_t>(7000, 177));
         // A code appears in raster row 227 - code: 177 lands in row 50, and the usual centre 127
         // in row 100.
         EXPECT_EQ(LitRows(rig.ReadRaster()), std::vector<int>{50});
     }},
    {"RasterRowFollowsPositionAndShift",
     [](AcquisitionRig& rig) {
         RunCh1AtZeroVolts(rig);
         EXPECT_EQ(LitRows(rig.ReadRaster()), std::vector<int>{100});
         // The signal and its offset stay as they are; this register alone moves the line from row
         // 100 to row 50.
         rig.Write(218, 50);
         rig.Advance(50);
         // Frames completed since reach the raster when 170 falls, as it does after every read.
         rig.Write(170, 1);
         rig.Write(170, 0);
         EXPECT_EQ(LitRows(rig.ReadRaster()), std::vector<int>{50});
     }},
    {"ARasterReadWithNoNewFrameShowsTheLastOneAgain",
     [](AcquisitionRig& rig) {
         RunCh1AtZeroVolts(rig);
         // The fall of 170 at the end of this read takes in the frames completed so far. The clock
         // then stands still, so the next two reads have nothing new to show.
         rig.ReadRaster();
         const std::vector<uint8_t> shown = rig.ReadRaster();
         EXPECT_EQ(LitRows(shown), std::vector<int>{100});
         // No frame completed since: the read that the periodic settled test can add.
         EXPECT_EQ(rig.ReadRaster(), shown);
     }},
    {"BothChannelsShareTheRasterCh2WithBit7",
     [](AcquisitionRig& rig) {
         rig.SetSignal(SimInput::Ch1, SignalShape::Dc, 0, 0, 0.0);
         rig.SetSignal(SimInput::Ch2, SignalShape::Dc, 0, 0, 0.5);
         rig.CentreBothAt500mV();
         rig.Record7kAt200us();
         rig.Write(38, 12);
         rig.ExportOneSampleAColumn();
         rig.Restart();
         rig.Advance(50);
         const std::vector<uint8_t> raster = rig.ReadRaster();
         // CH2 at 0.5 V is code 152, hence row 227 - 152 = 75; CH1 at 0 V stays in row 100.
         EXPECT_EQ(LitRows(raster), (std::vector<int>{75, 100}));
         for (int column = 0; column < 700; ++column) {
             // The raster is stored row by row with 700 columns each. Bit 7 marks a CH2 cell, and
             // a lit CH1 cell has it clear but is not zero.
             EXPECT_EQ(raster[static_cast<size_t>(75 * 700 + column)] & 0x80, 0x80) << column;
             EXPECT_EQ(raster[static_cast<size_t>(100 * 700 + column)] & 0x80, 0) << column;
             EXPECT_NE(raster[static_cast<size_t>(100 * 700 + column)], 0) << column;
         }
     }},
    {"FixedGateCounterReadsThroughTheMeasurementFormulas",
     [](AcquisitionRig& rig) {
         rig.SetSignal(SimInput::Ch1, SignalShape::Square, 1000, 3.0, 1.5);
         // 1 kHz goes through the branch that corrects the gate count, and 20 Hz below through the
         // one that uses the period.
         EXPECT_NEAR(MeasureChannel0(rig), 1000.0, 0.1);
         rig.SetSignal(SimInput::Ch1, SignalShape::Square, 20, 3.0, 1.5);
         EXPECT_NEAR(MeasureChannel0(rig), 20.0, 0.01);
     }},
    {"LatchedGateCountsBetweenTwoLatches",
     [](AcquisitionRig& rig) {
         rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0);
         // This selection counts between two latch pulses on 58 instead of over a fixed gate: the
         // first pulse opens the gate and the second closes it.
         rig.Write(108, 2);
         rig.Write(110, 3);
         for (const uint16_t level : {1, 0, 1})
             rig.Write(106, level);
         for (const uint16_t level : {0, 255, 0})
             rig.Write(58, level);
         // The result must not be ready before the closing latch, however the measurement was
         // started.
         EXPECT_EQ(rig.Read(0x312) & 0x2, 0);
         rig.Advance(100);
         for (const uint16_t level : {0, 255, 0})
             rig.Write(58, level);
         EXPECT_EQ(rig.Read(0x312) & 0x2, 0x2);
         const uint32_t count = rig.Read32(0x326);
         // 100 ms of a 1 kHz signal hold 100 periods; one more or less depends on where the
         // latches fall within a period.
         EXPECT_NEAR(count, 100, 1);
         // The time covers whole periods, so it is exact: each takes 1 ms, or 250000 ticks of 4
         // ns.
         EXPECT_EQ(rig.Read32(0x32A), count * 250000u);
     }},
    {"ExtComparatorLatchFindsTheCentrePlusMinusHysteresis",
     [](AcquisitionRig& rig) {
         rig.SetSignal(SimInput::Ext, SignalShape::Dc, 0, 0, 0.0);
         rig.LoadFrontEnd(0xE0000);
         rig.Write(48, 5);
         // Starts below the switching point and climbs one DAC step at a time until the comparator
         // latch reports a crossing.
         int dac = 1350;
         rig.WriteDac(2, dac);
         // The pulse on 58 clears the latch, so that bit 0 of 0x304 reports a crossing made after
         // it.
         for (const uint16_t level : {0, 1, 0})
             rig.Write(58, level);
         for (int tries = 0; tries < 4096 && (rig.Read(0x304) & 1) == 0; ++tries) {
             rig.WriteDac(2, ++dac);
             rig.Advance(5);
         }
         // Going up, the comparator switches 4 steps above its centre of 1420, and going down 4
         // below. The two results lie around the centre, which is why both directions are needed.
         EXPECT_NEAR(dac, 1420 + 4, 1);
         // Moves clear of the upper point before the latch is cleared, so the way down is what
         // sets it next.
         dac += 100;
         rig.WriteDac(2, dac);
         for (const uint16_t level : {0, 1, 0})
             rig.Write(58, level);
         for (int tries = 0; tries < 4096 && (rig.Read(0x304) & 1) == 0; ++tries) {
             rig.WriteDac(2, --dac);
             rig.Advance(5);
         }
         EXPECT_NEAR(dac, 1420 - 4, 1);
     }},
    {"RollHandsOutTheOldestPointsAtItsRate",
     [](AcquisitionRig& rig) {
         rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 10, 2.0);
         rig.CentreBothAt500mV();
         // 100 ms/div: 200 ns samples, roll count 200 at prescale code 4.
         rig.Write(42, 8);
         rig.Write32(44, 40);
         rig.Write(250, 4);
         rig.Write32(252, 200);
         rig.Write(248, 1);
         rig.Restart();
         // The roll starts with the restart, so this is the time of its oldest point. It must be
         // taken before the clock is advanced.
         const int64_t startNs = rig.clock.NowMs() * 1000000;
         rig.Advance(1000);
         // A point every 200 us makes 5000 points a second.
         EXPECT_EQ(rig.Read(0x310), 5000);
         rig.Advance(1000);
         EXPECT_EQ(rig.Read(0x310), 10000);
         const std::vector<uint8_t> ch1 = rig.Bulk(128, 64);
         rig.Bulk(192, 64);
         // Both channels gave up the same 64 points, so the number waiting falls by 64 and not by
         // 128.
         EXPECT_EQ(rig.Read(0x310), 10000 - 64);
         EXPECT_EQ(rig.Read(0x33A), 64);
         for (size_t point = 0; point < ch1.size(); ++point) {
             // Point k was sampled k * 200000 ns after the start. If the newest points came out
             // first, the phase would not fit.
             const double t = (startNs + 200000.0 * static_cast<double>(point)) * 1e-9;
             // The tolerance leaves room for rounding to a whole code and hardly more.
             EXPECT_NEAR(ch1[point], 127 + 50 * std::sin(2 * std::numbers::pi * 10 * t), 0.51) << point;
         }
     }},
};

class AcquisitionContract : public ::testing::TestWithParam<ContractCase> {};

TEST_P(AcquisitionContract, Holds)
{
    // Each row gets its own rig, so registers and frames of one case cannot reach the next.
    AcquisitionRig rig;
    GetParam().run(rig);
}

// Each table row becomes a test of its own, listed under its name.
INSTANTIATE_TEST_SUITE_P(Table, AcquisitionContract, ::testing::ValuesIn(kContract),
                         [](const ::testing::TestParamInfo<ContractCase>& info) { return info.param.name; });

TEST(AcquisitionEngineTest, StepsAgreeWhereAddressesCoincideWithNoiseOn)
{
    // The default configuration brings the acquisition noise with it, unlike the plain rig of the
    // other tests, whose codes are exact.
    AcquisitionRig rig(SimAcquisitionConfig{});
    rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0, 0.0, 0.02);
    rig.CentreBothAt500mV();
    rig.Record7kAt200us();
    rig.Restart();
    rig.Advance(50);
    const std::vector<uint8_t> everySample = rig.ReadChannel(1, -3500, 16, 7000);
    const std::vector<uint8_t> stepped = rig.ReadChannel(1, -3500, 0x25, 2800);
    for (size_t k = 0; k < stepped.size(); ++k)
        ASSERT_EQ(stepped[k], everySample[k * 25 / 10]) << k;
    // A second read repeats every value, so the noise belongs to the stored sample and is not
    // drawn anew by reading.
    EXPECT_EQ(rig.ReadChannel(1, -3500, 16, 7000), everySample);
    // The noise is there: neighbours on the slow sine differ by more than its slope.
    int jumps = 0;
    for (size_t k = 1; k < everySample.size(); ++k)
        jumps += std::abs(everySample[k] - everySample[k - 1]) > 1;
    EXPECT_GT(jumps, 100);
}

TEST(AcquisitionEngineTest, DelayMovesTheReferenceAndHoldoffSpacesTheTriggers)
{
    AcquisitionRig rig;
    SineOnCh1WithEdgeTrigger(rig, 152, 0);
    rig.Write32(54, 62500);  // 250 us: a quarter period after the trigger at 30 degrees
    // Normal sweep makes sure that the frame comes from the edge. An auto frame would have no
    // fixed phase to check.
    rig.Write(72, 1);
    rig.Restart();
    rig.Advance(20);
    const std::vector<uint8_t> kept = rig.ReadChannel(1, -3500, 16, 7000);
    // The trigger at 30 degrees plus a quarter period gives 120 degrees: 127 + 50 * 0.866 is about
    // 170.
    EXPECT_NEAR(kept[3500], 127 + 50 * std::sin(2 * std::numbers::pi * 120 / 360), 1);

    // Each entry gives the holdoff, then the upper and the lower bound for the frames in one
    // second. 25000000 ticks of 4 ns are 100 ms, so about 10 frames fit.
    for (const auto& [holdoffTicks, most, least] : {std::tuple{0u, 1000, 150}, std::tuple{25000000u, 11, 9}}) {
        rig.Write32(226, holdoffTicks);  // in 4 ns ticks: 0 or 100 ms
        // The restart also sets the frame count back, so each round counts its own second.
        rig.Restart();
        rig.Advance(1000);
        const int frames = std::stoi(rig.State("frames_since_restart"));
        EXPECT_LE(frames, most) << holdoffTicks;
        EXPECT_GE(frames, least) << holdoffTicks;
    }
}

TEST(AcquisitionEngineTest, ExtremeCodesSinceTheRestartWidenByThreeSigma)
{
    AcquisitionRig rig(SimAcquisitionConfig{});  // 0.5 codes of noise: ±2 codes
    rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 1000, 2.0);
    rig.SetSignal(SimInput::Ch2, SignalShape::Dc, 0, 0, 0.5);
    rig.CentreBothAt500mV();
    rig.Record7kAt200us();
    rig.Restart();
    // After a restart the maxima are at their lowest and the minima at their highest value, so
    // that the first frame replaces both.
    EXPECT_EQ(rig.Read(0x314), 0x0000);
    EXPECT_EQ(rig.Read(0x318), 0xFFFF);
    rig.Advance(50);
    // The low byte is CH1 and the high byte CH2. Three sigma are 1.5 codes, taken as 2: the maxima
    // are 177 + 2 and 152 + 2, the minima below 77 - 2 and 152 - 2.
    EXPECT_EQ(rig.Read(0x314), 179 | 154 << 8);
    EXPECT_EQ(rig.Read(0x318), 75 | 150 << 8);
    rig.Restart();
    EXPECT_EQ(rig.Read(0x314), 0x0000);
}

TEST(AcquisitionEngineTest, FaultSwitchesOfTheReadOut)
{
    AcquisitionRig rig;
    rig.CentreBothAt500mV();
    rig.Record7kAt200us();
    rig.Restart();
    rig.Advance(50);
    // Without a latched stream the FIFO would have nothing to report as ready, and the healthy
    // value of the first row would not hold.
    rig.LatchFifo(5, -3500, 16);
    struct Case {
        FpgaFault fault;
        uint16_t reg;
        uint16_t healthy;
        uint16_t faulty;
    };
    const Case cases[] = {
        {FpgaFault::FifoStall, 0x30E, 1, 0},
        {FpgaFault::NoFrames, 0x324, 1, 0},
        {FpgaFault::NoFrames, 0x334, 0x500, 0x100},
        {FpgaFault::RollFlood, 0x310, 0, 32000},
    };
    for (const Case& c : cases) {
        // The healthy value is read before each fault, which also shows that clearing the previous
        // fault brought the register back.
        EXPECT_EQ(rig.Read(c.reg), c.healthy) << std::hex << c.reg;
        rig.fpga.SetFault(c.fault);
        EXPECT_EQ(rig.Read(c.reg), c.faulty) << std::hex << c.reg;
        rig.fpga.ClearFaults();
    }
    // The deep stream ends with its end code, or never with deep_endless.
    rig.Bulk(64, 7040);
    EXPECT_EQ(rig.Read(0x320), 0xFFFF);
    rig.fpga.SetFault(FpgaFault::DeepEndless);
    EXPECT_EQ(rig.Read(0x320), 0x2000);
    EXPECT_EQ(rig.Read(0x308), 0) << "776 reads 0";
    EXPECT_EQ(rig.Read(0x30A), 0) << "778 reads 0";
    EXPECT_EQ(rig.Read(0x344), 0) << "836 reads 0";
}

TEST(AcquisitionEngineTest, PersistenceAcrossASignalChange)
{
    struct Case {
        uint16_t persistence;
        int64_t lastWaitMs;
        std::vector<int> rows;
    };
    // Row 100 is the old trace at 0 V and row 75 the new one at 0.5 V. Both are listed where the
    // old one must not have faded yet.
    const Case cases[] = {
        {0, 100, {75}},
        {10, 100, {75, 100}},
        {4, 100, {75, 100}},  // fades within 500 ms
        {4, 4000, {75}},
        {1, 1000, {75}},      // within 50 ms
    };
    for (const Case& c : cases) {
        AcquisitionRig rig;
        rig.SetSignal(SimInput::Ch1, SignalShape::Dc, 0, 0, 0.0);
        rig.CentreBothAt500mV();
        rig.Record7kAt200us();
        rig.Write(38, 4);
        rig.Write(126, c.persistence);
        rig.ExportOneSampleAColumn();
        rig.Restart();
        // Frames reach the raster when 170 falls after the previous read.
        const auto show = [&rig](int64_t waitMs) {
            // The order matters: frames complete during the wait, the fall of 170 draws them, and
            // the read then shows them.
            rig.Advance(waitMs);
            rig.Write(170, 1);
            rig.Write(170, 0);
            return rig.ReadRaster();
        };
        EXPECT_EQ(LitRows(show(100)), std::vector<int>{100});
        rig.SetSignal(SimInput::Ch1, SignalShape::Dc, 0, 0, 0.5);
        show(100);  // a capture armed before the change may still show 0 V
        // Persistence 4 is tried with both waits: the old trace is still there after 100 ms and
        // gone after 4000 ms.
        EXPECT_EQ(LitRows(show(c.lastWaitMs)), c.rows) << "persistence " << c.persistence;
    }
}

TEST(AcquisitionEngineTest, PulseTriggerOnWidthAtTheClosingEdge)
{
    struct Case {
        const char* what;
        uint16_t polarity;
        uint16_t condition;
        uint32_t aNs;
        uint32_t bNs;
        bool triggers;
    };
    // A 1 kHz pulse train high for 300 us between codes 112 and 162, level 137.
    const Case cases[] = {
        {"wider than 200 us", 1, 0, 200000, 0, true},
        {"wider than 400 us", 1, 0, 400000, 0, false},
        {"narrower than 400 us", 1, 1, 0, 400000, true},
        {"narrower than 200 us", 1, 1, 0, 200000, false},
        {"between 200 and 400 us", 1, 2, 200000, 400000, true},
        {"between 100 and 200 us", 1, 2, 100000, 200000, false},
        {"outside 200..400 us", 1, 3, 200000, 400000, false},
        {"the 700 us low part is wider than 600 us", 0, 0, 600000, 0, true},
    };
    for (const Case& c : cases) {
        AcquisitionRig rig;
        SimSignal pulse = rig.signals.Get(SimInput::Ch1);
        pulse.shape = SignalShape::Pulse;
        pulse.frequency = 1000;
        pulse.amplitude = 1.0;
        pulse.offset = 0.0;
        // The pulse lies around its mean: high for 0.3 of the period, it is 0.7 V above and 0.3 V
        // below zero, which gives codes 127 + 35 = 162 and 127 - 15 = 112.
        pulse.duty = 0.3;
        std::string error;
        ASSERT_TRUE(rig.signals.Set(SimInput::Ch1, pulse, error)) << error;
        rig.CentreBothAt500mV();
        rig.Record7kAt200us();
        // In normal sweep a width that does not fit leaves no frame at all, so the frame flag
        // alone tells whether the condition held.
        rig.Write(72, 1);
        rig.Write(84, 1);
        rig.Write(48, 0);
        rig.Write(88, 137);
        rig.Write(92, c.polarity);
        rig.Write(82, c.condition);
        rig.Write32(102, c.aNs);
        rig.Write32(260, c.bNs);
        rig.Restart();
        rig.Advance(100);
        ASSERT_EQ(rig.Read(0x324), c.triggers ? 1 : 0) << c.what;
        if (!c.triggers)
            continue;
        const std::vector<uint8_t> kept = rig.ReadChannel(1, -3500, 16, 7000);
        // A width is known when the pulse ends, so the trigger lies on the closing edge: falling
        // for a high pulse, rising for a low one. Samples 3499 and 3500 stand on either side of
        // it.
        const bool closesFalling = c.polarity == 1;
        EXPECT_EQ(kept[3500] >= 137, !closesFalling) << c.what;
        EXPECT_EQ(kept[3499] >= 137, closesFalling) << c.what;
    }
}

TEST(AcquisitionEngineTest, UnmodelledTypeFallsBackToAnEdgeAndSaysSo)
{
    AcquisitionRig rig;
    SineOnCh1WithEdgeTrigger(rig, 152, 0);
    rig.Write(84, 5);
    // With normal sweep the frame below can only come from the replacement edge trigger, not from
    // a time-out.
    rig.Write(72, 1);
    EXPECT_EQ(rig.State("trigger_fallback"), "type 5 is not modelled: edge on source and slope");
    rig.Restart();
    rig.Advance(20);
    EXPECT_EQ(rig.Read(0x324), 1);
    rig.Write(84, 0);
    EXPECT_EQ(rig.State("trigger_fallback"), "none");
}

TEST(AcquisitionEngineTest, InterpolatedColumnsJoinNeighbouringSamples)
{
    AcquisitionRig rig;
    rig.SetSignal(SimInput::Ch1, SignalShape::Sine, 10e6, 2.0);
    rig.CentreBothAt500mV();
    rig.Write(38, 4);
    rig.Write(118, 1);  // dots: each column its own cell
    rig.ExportOneSampleAColumn();
    rig.Write(232, 1);
    rig.Write(236, 50);
    // The start word is signed and is written as its 32-bit two's complement. With -10 the first
    // column shows sample 2 * -10 + 3 = -17, the first address read below.
    rig.Write32(140, static_cast<uint32_t>(-10));
    rig.Restart();
    rig.Advance(50);
    const std::vector<uint8_t> samples = rig.ReadChannel(1, -17, 16, 16);  // addresses -17..-2
    const std::vector<uint8_t> raster = rig.ReadRaster();
    for (int column = 0; column < 700; ++column) {
        // Column c shows sample 2w + 3 + c / i = -17 + c / 50.
        const double position = column / 50.0;
        const auto before = static_cast<size_t>(position);
        // Column 75 lies at position 1.5, halfway between samples 1 and 2. The last column needs
        // sample 14, so the 16 samples read are enough.
        const double code = samples[before] + (samples[before + 1] - samples[before]) * (position - before);
        const long row = std::lround(227.0 - code);
        // Exactly one cell in each column may be lit, so a thicker or doubled line fails too.
        for (int r = 0; r < 200; ++r)
            ASSERT_EQ(raster[static_cast<size_t>(r * 700 + column)] != 0, r == row) << column << " row " << r;
    }
}

TEST(AcquisitionEngineTest, BlockReadGivesTheExportedColumnsThroughTheWindow)
{
    AcquisitionRig rig;
    rig.SetSignal(SimInput::Ch2, SignalShape::Sine, 1e6, 2.0);
    rig.CentreBothAt500mV();
    rig.ExportOneSampleAColumn();  // 1 ns samples, one a column from address 0
    // Columns 100 to 199, both included, are let through; the rest of the block must read 0.
    rig.Write(164, 100);
    rig.Write(166, 199);
    rig.Restart();
    rig.Advance(50);
    const std::vector<uint8_t> samples = rig.ReadChannel(2, 0, 16, 700);
    // 276 is set just for the block read and cleared after it; the two header bytes come first, so
    // column c is byte 2 + c.
    rig.Write(276, 1);
    const std::vector<uint8_t> block = rig.Bulk(192, 704);
    rig.Write(276, 0);
    EXPECT_EQ(block[0], 0xAA);
    EXPECT_EQ(block[1], 0x55);
    for (size_t column = 0; column < 700; ++column)
        ASSERT_EQ(block[2 + column], column >= 100 && column <= 199 ? samples[column] : 0) << column;
    // The bytes handed out by the bulk read must also stand at the start of the FPGA's memory
    // window.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), rig.fpga.Window().begin()));
}

TEST(AcquisitionEngineTest, ScanStreamsStartWithHeadersAndHoldStopsThem)
{
    AcquisitionRig rig;
    rig.Write(42, 8);
    rig.Write32(44, 40);
    rig.Write(250, 4);
    rig.Write32(252, 200);
    rig.Write(248, 2);
    rig.Restart();
    rig.Advance(100);
    // At one point every 200 us, 100 ms give 500 points.
    EXPECT_EQ(rig.Read(0x310), 500);
    EXPECT_EQ(rig.Read(0x34E), 3);
    for (const uint32_t block : {128u, 192u}) {
        const std::vector<uint8_t> first = rig.Bulk(block, 32);
        EXPECT_EQ(first[0], 0xAA) << block;
        EXPECT_EQ(first[1], 0x55) << block;
        // The header opens the stream once; the next read goes on with samples.
        EXPECT_NE(rig.Bulk(block, 32)[0], 0xAA) << block;
    }
    // Each channel gave 64 bytes, of which 2 were the header, so 62 points are gone.
    EXPECT_EQ(rig.Read(0x310), 500 - 62);
    rig.Write(128, 1);
    rig.Advance(1000);
    EXPECT_EQ(rig.Read(0x310), 500 - 62);
    rig.Write(128, 0);
    rig.Advance(100);
    // The held second added nothing: the 500 new points come from the 100 ms after the release.
    EXPECT_EQ(rig.Read(0x310), 1000 - 62);
}

TEST(AcquisitionEngineTest, OnTheRealClockTheNotifierRaisesFrameNotices)
{
    // Atomic because the notifier thread adds to it while this thread polls, and static so that
    // the handler can reach it without a capture.
    static std::atomic<int> notices{0};
    MonotonicClock clock;
    TempDir dir;
    SimSignals signals(DefaultSimSignals());
    // Declared last, so it is destroyed first, while the clock, the directory and the signals
    // still exist.
    VirtualFpga fpga(clock, dir.Path() / "log", {}, 0);
    AddAnalogSideDecoders(fpga, signals);
    ASSERT_TRUE(fpga.OpenLocalBus(kLocalBusDevice));
    ASSERT_TRUE(fpga.SetFrameCompleteHandler([] { ++notices; }));
    fpga.WriteRegister(fpga_reg::kRestart, 1);  // a restart in auto sweep
    // Nobody touches the FPGA meanwhile: the notices come from the notifier thread.
    for (int waited = 0; waited < 2000 && notices < 2; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A second notice shows that auto sweep keeps going by itself; more may have come by now, so
    // the count has no upper bound.
    EXPECT_GE(notices, 2);
}

}  // namespace
