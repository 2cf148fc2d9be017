// The calibration measurement: High, Low and Ampl as the mantissas of their split values.

#include <gtest/gtest.h>

#include "measure/engine/measure_runs.h"
#include "measure_fakes.h"

namespace {

TEST(MeasureCalibrationTest, ReportsMantissas)
{
    struct Case {
        const char* name;
        ChannelIndex ch;
        uint16_t top;
        std::array<float, 3> expected;  // high, low, ampl
    };
    // Code 165 is (165 - 127) / 25 = 1.52 V and keeps its value, while 132 is 0.2 V and is
    // reported as 200 in millivolts. The prefix is not handed back, so the caller gets the bare
    // mantissa. The spare index and math have no calibration result and give zeros.
    for (const Case c : {Case{"1.5 V top", ChannelIndex::kCh1, 165, {1.52f, 0.0f, 1.52f}},
                         Case{"0.2 V top on CH2", ChannelIndex::kCh2, 132, {200.0f, 0.0f, 200.0f}},
                         Case{"the spare index", ChannelIndex::kSpare, 132, {0.0f, 0.0f, 0.0f}},
                         Case{"math", ChannelIndex::kMath, 132, {0.0f, 0.0f, 0.0f}}}) {
        EngineBench bench;
        bench.acq.records = {Square(7000, 1000, 500, 500, 127, c.top), Square(7000, 1000, 500, 500, 127, c.top)};
        // Starting from -1 shows that the zeros are written by the call and not left over.
        std::array<float, 3> got{-1.0f, -1.0f, -1.0f};
        MeasureForCalibration(*bench.engine, c.ch, &got[0], &got[1], &got[2]);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], c.expected[k], 1e-3) << c.name << " " << k;
    }
}

TEST(MeasureCalibrationTest, AClippedChannelReportsZerosAndAbsentOutputsAreSkipped)
{
    EngineBench bench;
    // Only the high half sits on clip code 255, yet that is enough to turn the result into zero.
    bench.Record(ChannelIndex::kCh1) = Square(7000, 1000, 500, 500, 127, 255);
    float high = -1.0f;
    MeasureForCalibration(*bench.engine, ChannelIndex::kCh1, &high, nullptr, nullptr);
    EXPECT_EQ(high, 0.0f);
}

}  // namespace
