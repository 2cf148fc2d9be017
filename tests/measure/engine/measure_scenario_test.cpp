// The engine on the whole simulated instrument: ideal squares and a DC level from the virtual
// FPGA without noise, measured with the query flag set as the SCPI side will, and printed
// as a client will read them ("%e", "*" for an invalid slot).

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_runs.h"
#include "measure/engine/measure_two_source.h"
#include "measure_instrument.h"

namespace {

// Puts a signal on a simulated input, waits for frames to carry it, runs the engine and compares
// the printed values with known ones. That order matters: the engine works on what has been
// acquired, so a signal change shows only after AwaitFrames. Engine runs hold the system mutex and
// raise the query flag only for their own length, while the calibration measurement returns its
// three figures directly. The first test follows one channel through several signals; the second
// covers a channel pair, the cursor window and a change of vertical scale.
constexpr int k50mVPerDiv = 8;

SimSignal DcSignal(double volts)
{
    SimSignal s;
    s.shape = SignalShape::Dc;
    s.offset = volts;
    return s;
}

class MeasureScenarioTest : public ::testing::Test, protected MeasureInstrument {
protected:
    // A failed assertion here makes gtest skip the test body, so no test runs on an instrument
    // that did not start. Configure comes after StartUp.
    void SetUp() override
    {
        ASSERT_EQ(rig.startError, "");
        rig.StartUp();
        Configure();
    }

    // ASSERT_TRUE can only be used in a function returning void, so a refused signal is reported
    // here and not handed back to the caller.
    void Apply(SimInput input, const SimSignal& signal) { ASSERT_TRUE(SetSignal(input, signal)); }

    // Clearing the channel's query values first means that an item this run cannot measure reads
    // "*" instead of keeping a value from the previous signal. The lock spans the clear, the run
    // and the lowering of the flag.
    void Measure(ChannelIndex ch)
    {
        SysMutexLock lock(_SysMutex());
        ClearQueryBank(*engine, ch);
        SetQueryRun(*engine, true);
        MeasureChannel(*engine, ch);
        SetQueryRun(*engine, false);
    }

    // Both channels are measured before the pair, because the delays compare edges of the two. The
    // results are stored under the master, so swapping the arguments changes both the signs and
    // the channel to read. Unlike Measure, this does not clear the query values first.
    void MeasurePair(ChannelIndex master, ChannelIndex slave)
    {
        SysMutexLock lock(_SysMutex());
        SetQueryRun(*engine, true);
        MeasureChannel(*engine, master);
        MeasureChannel(*engine, slave);
        MeasureTwoSource(*engine, master, slave);
        SetQueryRun(*engine, false);
    }

    // A nonzero return from GetMeasureValue marks an invalid slot. The longest finite float in
    // "%e" form, such as -3.402823e+38, takes 13 characters, so the buffer cannot truncate it.
    std::string Text(ChannelIndex ch, int id) const
    {
        float value = 0.0f;
        if (GetMeasureValue(*engine, ch, id, &value) != 0)
            return "*";
        char text[32];
        std::snprintf(text, sizeof text, "%e", static_cast<double>(value));
        return text;
    }

    // Checks only the ids listed; an item left out of the map is not compared. The id doubles as
    // the index into MeasureItemTable, which therefore has to stay in id order.
    void ExpectItems(const std::map<int, std::string>& expected, ChannelIndex ch = ChannelIndex::kCh1) const
    {
        for (const auto& [id, text] : expected)
            EXPECT_EQ(Text(ch, id), text) << MeasureItemTable[static_cast<size_t>(id)].name;
    }
};

// A 0 to 3 V square at 50 % duty: the mean is 1.5 V and the RMS sqrt(9 * 0.5) = 2.12132 V. Seven
// periods of 2 us make 14 us, so the area is 1.5 * 14e-6 = 2.1e-5, against 1.5 * 2e-6 = 3e-6 for
// one cycle. An ideal edge takes one sample interval, 2 ns.
const std::map<int, std::string> kSquareS1 = {
    {item::kMax, "3.000000e+00"},      {item::kHigh, "3.000000e+00"},    {item::kMin, "0.000000e+00"},
    {item::kLow, "0.000000e+00"},      {item::kPkPk, "3.000000e+00"},    {item::kAmpl, "3.000000e+00"},
    {item::kMiddle, "1.500000e+00"},   {item::kMean, "1.500000e+00"},    {item::kCycMean, "1.500000e+00"},
    {item::kRms, "2.121320e+00"},      {item::kCycRms, "2.121320e+00"},  {item::kAcRms, "1.500000e+00"},
    {item::kPeriod, "2.000000e-06"},   {item::kFreq, "5.000000e+05"},    {item::kRise, "2.000000e-09"},
    {item::kFall, "2.000000e-09"},     {item::kPwidth, "1.000000e-06"},  {item::kNwidth, "1.000000e-06"},
    {item::kPduty, "5.000000e+01"},    {item::kNduty, "5.000000e+01"},   {item::kArea, "2.100000e-05"},
    {item::kCycArea, "3.000000e-06"},  {item::kOverSht, "0.000000e+00"}, {item::kPersht, "0.000000e+00"},
    {item::kPulse, "7.000000e+00"},
};

TEST_F(MeasureScenarioTest, SquaresDcAndClippingGiveTheGoldenValues)
{
    Apply(SimInput::Ch1, SquareSignal(0.0, 3.0));
    ASSERT_TRUE(AwaitFrames());
    Measure(ChannelIndex::kCh1);
    ExpectItems(kSquareS1);

    // At 20 % duty the mean falls to 3 * 0.2 = 0.6 V, the RMS is sqrt(9 * 0.2) = 1.341641 V and
    // the AC RMS sqrt(1.8 - 0.36) = 1.2 V.
    Apply(SimInput::Ch1, SquareSignal(0.0, 3.0, 0.2));
    ASSERT_TRUE(AwaitFrames());
    Measure(ChannelIndex::kCh1);
    ExpectItems({
        {item::kMax, "3.000000e+00"},     {item::kMin, "0.000000e+00"},     {item::kAmpl, "3.000000e+00"},
        {item::kMiddle, "1.500000e+00"},  {item::kMean, "6.000000e-01"},    {item::kCycMean, "6.000000e-01"},
        {item::kRms, "1.341641e+00"},     {item::kCycRms, "1.341641e+00"},  {item::kAcRms, "1.200000e+00"},
        {item::kPeriod, "2.000000e-06"},  {item::kFreq, "5.000000e+05"},    {item::kRise, "2.000000e-09"},
        {item::kFall, "2.000000e-09"},    {item::kPwidth, "4.000000e-07"},  {item::kNwidth, "1.600000e-06"},
        {item::kPduty, "2.000000e+01"},   {item::kNduty, "8.000000e+01"},   {item::kCycArea, "1.200000e-06"},
        {item::kOverSht, "0.000000e+00"}, {item::kPersht, "0.000000e+00"}, {item::kPulse, "7.000000e+00"},
    });
    // Not pinned beyond six digits.
    float area = 0.0f;
    ASSERT_EQ(GetMeasureValue(*engine, ChannelIndex::kCh1, item::kArea, &area), 0);
    // 0.6 V over 14 us gives 8.4e-6; the tolerance is five units of the last digit that "%e" would
    // print.
    EXPECT_NEAR(area, 8.4e-6, 5e-12);

    // A flat level has no edges, so the items that need a cycle, a width or a transition are
    // invalid, while levels, mean and RMS stay valid. The area is 1.2 V * 14 us = 1.68e-5.
    Apply(SimInput::Ch1, DcSignal(1.2));
    ASSERT_TRUE(AwaitFrames());
    Measure(ChannelIndex::kCh1);
    ExpectItems({
        {item::kMax, "1.200000e+00"},  {item::kHigh, "1.200000e+00"},  {item::kMin, "1.200000e+00"},
        {item::kLow, "1.200000e+00"},  {item::kPkPk, "0.000000e+00"},  {item::kAmpl, "0.000000e+00"},
        {item::kMiddle, "1.200000e+00"}, {item::kMean, "1.200000e+00"}, {item::kCycMean, "*"},
        {item::kRms, "1.200000e+00"},  {item::kCycRms, "*"},           {item::kAcRms, "0.000000e+00"},
        {item::kPeriod, "*"},          {item::kFreq, "*"},             {item::kRise, "*"},
        {item::kFall, "*"},            {item::kPwidth, "*"},           {item::kNwidth, "*"},
        {item::kPduty, "*"},           {item::kNduty, "*"},            {item::kArea, "1.680000e-05"},
        {item::kCycArea, "*"},         {item::kOverSht, "*"},          {item::kPersht, "*"},
        {item::kPulse, "*"},
    });

    // A fresh engine: no earlier run of the channel lends the counter its swing.
    NewEngine();
    Apply(SimInput::Ch1, SquareSignal(0.0, 8.0));
    ASSERT_TRUE(AwaitFrames());
    Measure(ChannelIndex::kCh1);
    for (int id = 0; id < item::kCount; ++id)
        EXPECT_EQ(Text(ChannelIndex::kCh1, id), "*") << id;
}

TEST_F(MeasureScenarioTest, TwoChannelsTheCursorWindowAndTheCalibrationMeasurement)
{
    Apply(SimInput::Ch1, SquareSignal(0.0, 3.0));
    // The -36 degree argument makes CH2 late by a tenth of the 2 us period, 0.2 us, which is read
    // back as a phase of +36.
    Apply(SimInput::Ch2, SquareSignal(0.0, 3.0, 0.5, -36.0));
    ShowChannel(1);
    ASSERT_TRUE(AwaitFrames());
    // Frames have arrived but no run has been made in this test, so reading an item does not start
    // a measurement.
    for (int id = 0; id < item::kCount; ++id)
        EXPECT_EQ(Text(ChannelIndex::kCh1, id), "*") << id;

    MeasurePair(ChannelIndex::kCh1, ChannelIndex::kCh2);
    // With CH1's first rise at 0 its first fall is at 1 us, and CH2's are at 0.2 and 1.2 us. First
    // fall to first rise is then 0.2 - 1 = -0.8 us. CH2's last fall comes six periods after its
    // first, at 13.2 us.
    ExpectItems({
        {item::kRiseDelay, "2.000000e-07"}, {item::kFallDelay, "2.000000e-07"}, {item::kFrfr, "2.000000e-07"},
        {item::kPhase, "3.600000e+01"},     {item::kFrff, "1.200000e-06"},     {item::kFffr, "-8.000000e-07"},
        {item::kFfff, "2.000000e-07"},      {item::kFrlf, "1.320000e-05"},     {item::kFrlr, "1.220000e-05"},
        {item::kFflr, "1.120000e-05"},      {item::kFflf, "1.220000e-05"},
    });
    MeasurePair(ChannelIndex::kCh2, ChannelIndex::kCh1);
    ExpectItems({{item::kRiseDelay, "-2.000000e-07"}, {item::kPhase, "-3.600000e+01"}}, ChannelIndex::kCh2);

    // The cursors enclose one period. The mean counts both end samples, 500 high ones out of 1001,
    // giving 3 * 500 / 1001 = 1.498501; the area covers 1000 intervals of 2 ns, 1.5 * 2e-6 = 3e-6.
    settings.windowOn = true;
    cursor.params.lines[0].xA = 150;
    cursor.params.lines[0].xB = 250;
    Measure(ChannelIndex::kCh1);
    ExpectItems({{item::kMean, "1.498501e+00"}, {item::kArea, "3.000000e-06"}});
    settings.windowOn = false;

    std::array<float, 3> cal{};
    {
        SysMutexLock lock(_SysMutex());
        MeasureForCalibration(*engine, ChannelIndex::kCh1, &cal[0], &cal[1], &cal[2]);
    }
    EXPECT_FLOAT_EQ(cal[0], 3.0f);
    EXPECT_FLOAT_EQ(cal[1], 0.0f);
    EXPECT_FLOAT_EQ(cal[2], 3.0f);

    {
        SysMutexLock lock(_SysMutex());
        rig.vertical.SetChScaleIndex(0, k50mVPerDiv);
        rig.vertical.SetChPos(0, 52);
        rig.vertical.StepChScale(0, 0);
    }
    Apply(SimInput::Ch1, SquareSignal(0.0, 0.3));
    ASSERT_TRUE(AwaitFrames());
    {
        SysMutexLock lock(_SysMutex());
        MeasureForCalibration(*engine, ChannelIndex::kCh1, &cal[0], &cal[1], &cal[2]);
    }
    // At this scale the figures come back in millivolts: the 0.3 V square reads 300, where the 3 V
    // square above read 3.
    EXPECT_FLOAT_EQ(cal[0], 300.0f);
    EXPECT_FLOAT_EQ(cal[1], 0.0f);
    EXPECT_FLOAT_EQ(cal[2], 300.0f);
}

}  // namespace
