// The two searches of self-calibration against models: a front end whose mid level moves one
// code per offset-DAC step, and an EXT comparator with a centre and a hysteresis.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/calibration/self_calibration_search.h"

namespace {

constexpr int kTarget = 127;
constexpr int kStartDac = 2000;
// Highest code the model accepts; a step past it is refused just like a step below 0.
constexpr int kMaxDac = 4089;

// One code per DAC step; a higher DAC code lowers the trace, as on the board.
class FrontEndModel final : public CaliFrontEnd {
public:
    // The distances are in codes from the target, positive when the trace sits too high. Since one
    // DAC step moves the level by one code, a channel settles at startDac plus its distance.
    FrontEndModel(int ch1Distance, int ch2Distance, int startDac = kStartDac)
        : start_{kTarget + ch1Distance, kTarget + ch2Distance}, dac_{startDac, startDac}, startDac_(startDac)
    {
    }

    // The key counts as pressed from the read after f2AtRead: 0 means the first read, 1 the
    // second. With -1 the test short-circuits, so keyReads stays 0 and the key is never pressed.
    bool F2Pressed() override { return f2AtRead >= 0 && ++keyReads > f2AtRead; }
    void RestartAcquire() override { ++restarts; }
    bool FrameDone() override { return framesCome; }
    void Sleep(int64_t ms) override { sleptMs += ms; }
    // A scripted levels function replaces the DAC model entirely. It receives the measurement
    // number, which starts at 1 because the counter is raised first.
    std::array<int32_t, 2> MeasureMidLevels() override
    {
        ++measures;
        if (levels)
            return levels(measures);
        return {start_[0] - (dac_[0] - startDac_), start_[1] - (dac_[1] - startDac_)};
    }
    // The step is recorded before the range check, so a refused step also shows in steps. A
    // refusal returns -2 and leaves the code unchanged.
    int StepDacBase(int ch, int, int step) override
    {
        steps[static_cast<size_t>(ch)].push_back(step);
        const int code = dac_[static_cast<size_t>(ch)] + step;
        if (code < 0 || code > kMaxDac)
            return -2;
        dac_[static_cast<size_t>(ch)] = code;
        return code;
    }

    std::array<std::vector<int>, 2> steps;
    std::function<std::array<int32_t, 2>(int measure)> levels;
    bool framesCome = true;
    int f2AtRead = -1;
    int keyReads = 0;
    int restarts = 0;
    int measures = 0;
    int64_t sleptMs = 0;

private:
    std::array<int, 2> start_;
    std::array<int, 2> dac_;
    int startDac_;
};

TEST(DacAdjustLoopTest, StepsCoarseAboveTenThenFineUntilTheLevelIsOnTarget)
{
    struct Case {
        int distance;
        std::vector<int> steps;  // the last one is the zero step of the settled channel
    };
    // Above 10 codes of distance the step is 10, otherwise 1. From +25 two coarse steps leave 5,
    // then five fine ones reach the target. A distance of exactly 10 is already walked in single
    // steps, while 11 takes one coarse and one fine.
    const Case cases[] = {
        {+25, {10, 10, 1, 1, 1, 1, 1, 0}},
        {-3, {-1, -1, -1, 0}},
        {+11, {10, 1, 0}},
        {-10, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}},
        {0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        FrontEndModel model(c.distance, 0);
        // The start value -5 is not a result the model can give, so out[1] shows that a channel
        // outside the mask is left untouched.
        std::array<int, 2> out{-5, -5};
        EXPECT_EQ(DacAdjustLoop(model, 1, 12, kTarget, out), 0);
        EXPECT_EQ(model.steps[0], c.steps);
        EXPECT_TRUE(model.steps[1].empty());
        EXPECT_EQ(out[0], kStartDac + c.distance);
        EXPECT_EQ(out[1], -5);
    }
}

TEST(DacAdjustLoopTest, BothChannelsSettleEachOnItsOwnCode)
{
    FrontEndModel model(+25, -3);
    std::array<int, 2> out{};
    ASSERT_EQ(DacAdjustLoop(model, 3, 12, kTarget, out), 0);
    EXPECT_EQ(out, (std::array<int, 2>{kStartDac + 25, kStartDac - 3}));
    // CH2 stops being stepped once it settled.
    EXPECT_EQ(model.steps[1], (std::vector<int>{-1, -1, -1, 0}));
    // The slower channel sets the count: +25 needs seven steps and one more measurement that finds
    // it on target.
    EXPECT_EQ(model.measures, 8);
}

TEST(DacAdjustLoopTest, ADacBeyondItsRangeFailsWithTheChannelNamed)
{
    // The DAC starts at its lower end and the trace is 3 codes too low, so the first step of -1
    // asks for code -1 and is refused.
    FrontEndModel model(0, -3, 0);
    std::array<int, 2> out{};
    testing::internal::CaptureStdout();
    EXPECT_EQ(DacAdjustLoop(model, 2, 12, kTarget, out), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ChNo = 2, DAC_ADJ_OVER_LIMIT"), std::string::npos);
    EXPECT_EQ(model.steps[1], (std::vector<int>{-1}));
}

TEST(DacAdjustLoopTest, ALevelSwingingAroundItsTargetEndsAtTheCap)
{
    FrontEndModel model(0, 0);
    // Odd measurements read one code high and even ones one code low, whatever the DAC does. The
    // search can never settle, and only its cap of 500 measurements ends it.
    model.levels = [](int measure) {
        const int32_t level = measure % 2 != 0 ? kTarget + 1 : kTarget - 1;
        return std::array<int32_t, 2>{level, level};
    };
    std::array<int, 2> out{};
    EXPECT_EQ(DacAdjustLoop(model, 3, 12, kTarget, out), -1);
    EXPECT_EQ(model.measures, 500);
}

TEST(DacAdjustLoopTest, F2AndAMissingFrameEndTheSearch)
{
    struct Case {
        const char* name;
        int f2AtRead;
        bool framesCome;
        int result;
        int64_t sleptMs;
    };
    // Both channels are 25 codes off, so a step would be due as soon as a frame is measured. F2
    // must win over that step, and each case expects no step on CH1. Without a frame, 2000 polls
    // at 10 ms make 20 seconds of model time.
    const Case cases[] = {
        {"F2 at the first poll", 0, true, -2, 0},
        {"F2 before a channel step", 1, true, -2, 0},
        {"no frame in 2000 polls", -1, false, -1, 2000 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrontEndModel model(+25, +25);
        model.f2AtRead = c.f2AtRead;
        model.framesCome = c.framesCome;
        std::array<int, 2> out{};
        testing::internal::CaptureStdout();
        EXPECT_EQ(DacAdjustLoop(model, 3, 12, kTarget, out), c.result);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_EQ(model.sleptMs, c.sleptMs);
        EXPECT_TRUE(model.steps[0].empty());
        // The console must report the timeout exactly when no frame came, so F2 must not print it.
        EXPECT_EQ(console.find("Cnt >2000") != std::string::npos, !c.framesCome);
    }
}

// The EXT comparator: with the threshold below 0 V its output is high; it falls once the DAC
// passes centre + hysteresis and rises again at centre - hysteresis.
class ComparatorModel final : public TriggerComparatorPort {
public:
    ComparatorModel(int centre, int hysteresis) : centre_(centre), hysteresis_(hysteresis) {}

    // Re-arming samples the output afresh against the centre, ignoring the hysteresis, and drops
    // the latch. That output is the reference for the next flip, so the search has to re-arm after
    // moving the DAC to the other side.
    void ReArm() override
    {
        high_ = code_ <= centre_;
        latched_ = false;
        ++reArms;
    }
    // The latch stays set until the next re-arm, even if the DAC moves back. The two limits
    // differ: rising needs a code above centre + hysteresis, falling a code at or below centre -
    // hysteresis.
    bool Latched() override
    {
        if (!stuck && !latched_) {
            const bool flips = high_ ? code_ > centre_ + hysteresis_ : code_ <= centre_ - hysteresis_;
            latched_ = flips;
        }
        return latched_;
    }
    // The code is clamped instead of refused, so a sweep beyond the range stays at 0 or 4095 and
    // gets no error from the model.
    int StepDac(int, int, int, int, int delta) override
    {
        code_ = std::clamp(code_ + delta, 0, 4095);
        return code_;
    }
    int LastDacCode() const override { return code_; }
    void Sleep(int64_t ms) override { sleptMs += ms; }

    bool stuck = false;
    int reArms = 0;
    int64_t sleptMs = 0;

private:
    int centre_;
    int hysteresis_;
    // Start of the upward sweep. A centre below this value would make the first re-arm see a low
    // output, so the test centres lie above it.
    int code_ = 1350;
    bool high_ = true;
    bool latched_ = false;
};

TEST(StartOnceTriggerCaliTest, TheFlipsBracketTheCentreByTheHysteresis)
{
    struct Case {
        int centre;
        int hysteresis;
    };
    const Case cases[] = {{1420, 4}, {1460, 4}, {1351, 0}, {2400, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE("centre " + std::to_string(c.centre));
        ComparatorModel comparator(c.centre, c.hysteresis);
        std::array<int, 2> out{};
        testing::internal::CaptureStdout();
        EXPECT_EQ(StartOnceTriggerCali(comparator, 2, 16, 0, 0, out), 0);
        const std::string console = testing::internal::GetCapturedStdout();
        // For centre 1420 and hysteresis 4 the upper flip is 1425, the first code above 1424, and
        // the lower one is 1416. Their sum is 2841, and integer division drops the half to give
        // 1420.
        EXPECT_EQ(out[0], c.centre + c.hysteresis + 1);
        EXPECT_EQ(out[1], c.centre - c.hysteresis);
        EXPECT_EQ((out[0] + out[1]) / 2, c.centre);
        EXPECT_EQ(comparator.reArms, 2);
        // 5 ms after every step: up from 1350, then down from 100 past the upper flip.
        const int stepsTaken = (out[0] - 1350) + (out[0] + 100 - out[1]);
        // With centre 1420 that is 75 steps up and 109 down, 184 in all, or 920 ms.
        EXPECT_EQ(comparator.sleptMs, 5 * stepsTaken);
        EXPECT_NE(console.find("StartOnceTriggerCali OK !"), std::string::npos);
    }
}

TEST(StartOnceTriggerCaliTest, AnExhaustedSearchFails)
{
    struct Case {
        const char* name;
        int centre;
        bool stuck;
        const char* message;
    };
    // Neither model ever latches: a code held at 4095 cannot pass 5004, and stuck keeps the latch
    // down. The search therefore gets the same answers from both, and each case looks for one of
    // the two error texts.
    const Case cases[] = {
        {"centre above the DAC's range", 5000, false, "TRIG DOWN ---> UP  ERROR !"},
        {"latch never set", 1420, true, "TRIG UP ---> DOWN  ERROR !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComparatorModel comparator(c.centre, 4);
        comparator.stuck = c.stuck;
        std::array<int, 2> out{};
        testing::internal::CaptureStdout();
        EXPECT_EQ(StartOnceTriggerCali(comparator, 2, 16, 0, 0, out), -1);
        const std::string console = testing::internal::GetCapturedStdout();
        EXPECT_NE(console.find(c.message), std::string::npos);
        EXPECT_EQ(console.find("StartOnceTriggerCali OK !"), std::string::npos);
    }
}

}  // namespace
