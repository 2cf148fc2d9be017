/*
 * Checks how temperature corrections are derived, when they are sent and when new coefficients are
 * saved. At start-up a large enough difference d between calibration and current temperature
 * triggers a measurement through the front end; otherwise the stored coefficients are used.
 * ThreadStep() then works on later readings with the coefficients the start-up chose, so it is
 * tested after a StartupTempAdjust() call. The tests share a calibration block, a state block and
 * a mutex, and the loops reset what earlier cases changed.
 */
#include "app/temp_compensation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>

#include "core/state/sys_mutex.h"
#include "core/state/sys_run_info.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/store/cali_data.h"
#include "platform/clock.h"
#include "platform/le_bytes.h"
#include "support/temp_dir.h"
#include "temp_compensation_fakes.h"

namespace {

constexpr float kCalCelsius = 25.0f;
constexpr uint64_t kSelfCaliBit = 0x80;

// The sensor's unit is 1/16 degree: 15.125 degrees become 242. Finer fractions are cut off.
int16_t Sixteenths(double celsius) { return static_cast<int16_t>(celsius * 16.0); }

class TempCompensationTest : public ::testing::Test {
protected:
    TempCompensationTest()
    {
        // The calibration temperature goes both into the block, which is saved to file, and into
        // the run state below.
        cali_->SetCalTemperature(kCalCelsius);
        cali_->SetCoefficients(0, 0.3f, -0.001f);
        cali_->SetCoefficients(1, 0.4f, 0.002f);
        state_.BindCaliData(cali_.get(), file_.string());
        state_.SetSelfCaliTemp(kCalCelsius);
    }

    TempDir dir_;
    std::filesystem::path file_ = dir_.Path() / "cali.bin";
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    SysRunState state_{*info_, clock_};
    std::unique_ptr<CaliData> cali_ = std::make_unique<CaliData>();
    SysMutex mutex_;
    FakeTempSensor sensor_;
    FakeFrontEnd frontEnd_;
    RecordedOutputs outputs_;
    // Declared last because it refers to the members above; it is built after them and destroyed
    // before them.
    TempCompensation comp_{sensor_, state_, *cali_, mutex_, outputs_.Outputs()};
};

}  // namespace

TEST(RoundCorrection, HalvesAwayFromZeroAndSaturates)
{
    struct Case {
        double value;
        int32_t expected;
    };
    // Values beyond the int32_t range stop at its limits and NaN gives 0, since converting either
    // directly would be undefined behaviour.
    const Case cases[] = {{-2.5, -3}, {2.5, 3}, {-2.4, -2}, {2.4, 2}, {0.49, 0}, {-0.5, -1},
                          {1e300, std::numeric_limits<int32_t>::max()}, {-1e300, std::numeric_limits<int32_t>::min()},
                          {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundCorrection(c.value), c.expected) << c.value;
}

// Stored corrections are A x d, rounded: at 40 degrees d is -15, so 0.3 gives -4.5, rounded to -5,
// and 0.4 gives -6. Measured ones come to 127 minus the reference mean, 127 - 142 = -15 and 127 -
// 97 = 30, whatever d is. Measuring needs sweep 0, no factory mode, a reading, quiet inputs and d
// at least 10 either way; 9.875 is just short of it.
TEST_F(TempCompensationTest, StartupDecidesBetweenStoredAndMeasured)
{
    struct Case {
        const char* name;
        int16_t sweep;
        std::optional<double> celsius;  // empty: the read fails
        int16_t factoryMode;
        bool quiet;
        bool measured;
        int32_t ch1, ch2;  // corrections
    };
    // Calibrated at 25 degrees with A 0.3 and 0.4.
    const Case cases[] = {
        {"measures at d -15", 0, 40.0, 0, true, true, -15, 30},
        {"d exactly 10", 0, 15.0, 0, true, true, -15, 30},
        {"d 9.875", 0, 15.125, 0, true, false, 3, 4},
        {"normal sweep", 1, 40.0, 0, true, false, -5, -6},
        {"single sweep", 2, 40.0, 0, true, false, -5, -6},
        {"factory mode", 0, 40.0, 1, true, false, -5, -6},
        {"no sensor", 0, std::nullopt, 0, true, false, 8, 10},  // d = 25 - (-1)
        {"signal at an input", 0, 40.0, 0, false, false, -5, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file, so its existence afterwards proves that this very case
        // saved it.
        std::filesystem::remove(file_);
        // A measured case overwrites the coefficients in the shared block, so they are put back.
        cali_->SetCoefficients(0, 0.3f, -0.001f);
        cali_->SetCoefficients(1, 0.4f, 0.002f);
        outputs_ = {};
        frontEnd_ = {};
        if (!c.quiet)
            frontEnd_.maxCodes[1] = frontEnd_.minCodes[1] + 26;
        info_->bytes.fill(0);
        // Has to follow the fill, which wipes the calibration temperature too.
        state_.SetSelfCaliTemp(kCalCelsius);
        Store(info_->bytes, state_field::kTrigSweep, c.sweep);
        state_.SetFactoryMode(c.factoryMode);
        sensor_.reading = c.celsius ? std::optional<int16_t>(Sixteenths(*c.celsius)) : std::nullopt;
        TempCompensation comp(sensor_, state_, *cali_, mutex_, outputs_.Outputs());

        EXPECT_EQ(comp.StartupTempAdjust(frontEnd_), c.measured);
        EXPECT_EQ(outputs_.corrections[0], c.ch1);
        EXPECT_EQ(outputs_.corrections[1], c.ch2);
        EXPECT_EQ(std::filesystem::exists(file_), c.measured);
        EXPECT_EQ(comp.ChannelValues(0).tempAdj, c.ch1);
        if (c.measured) {
            EXPECT_EQ(outputs_.events, (std::vector<std::pair<int, int32_t>>{{0, c.ch1}, {1, c.ch2}}));
        } else {
            EXPECT_TRUE(outputs_.events.empty());
            EXPECT_EQ(cali_->CoefficientA(0), 0.3f);
            EXPECT_EQ(comp.ChannelValues(1).coeffA, 0.4f);
        }
        if (!c.quiet) {
            // The attempt stops after the min/max check, before the reference setting, but the
            // saved settings are still restored.
            EXPECT_EQ(frontEnd_.calls, (std::vector<const char*>{"save", "quiet", "minmax", "restore"}));
        }
        EXPECT_FALSE(mutex_.HeldByCurrentThread());
    }
}

TEST_F(TempCompensationTest, MeasuredCoefficientsAreSmoothedAndSaved)
{
    sensor_.reading = Sixteenths(40.0);  // d = -15
    ASSERT_TRUE(comp_.StartupTempAdjust(frontEnd_));
    // m1 = (4 x 130 + 131) / 5 -> 130 and (4 x 120 + 124) / 5 -> 120; m2 142 and 97.
    const ChannelTemperatureValues ch1 = comp_.ChannelValues(0);
    const ChannelTemperatureValues ch2 = comp_.ChannelValues(1);
    // The means are whole codes: 651 / 5 is 130.2 and becomes 130.
    EXPECT_EQ(ch1.mean1mV, 130);
    EXPECT_EQ(ch2.mean1mV, 120);
    EXPECT_EQ(ch1.mean20V, 142);
    // ChannelValues() reports the coefficients as measured: A is (127 - reference mean) / d, here
    // 1, and B is (reference mean - quiet mean) x 4e-5 / d.
    EXPECT_EQ(ch1.coeffA, (127.0f - 142.0f) / -15.0f);
    EXPECT_EQ(ch2.coeffB, (97.0f - 120.0f) * 4e-5f / -15.0f);
    EXPECT_EQ(ch2.productB, -15.0f * static_cast<float>(ch2.coeffB));
    // The block takes a quarter of the new A and three quarters of the old one, so one measurement
    // moves it only partly. B is taken over unsmoothed.
    EXPECT_EQ(cali_->CoefficientA(0), static_cast<float>(0.25 * 1.0 + 0.75 * static_cast<double>(0.3f)));
    EXPECT_EQ(cali_->CoefficientA(1), static_cast<float>(0.25 * -2.0 + 0.75 * static_cast<double>(0.4f)));
    EXPECT_EQ(cali_->CoefficientB(0), (142.0f - 130.0f) * 4e-5f / -15.0f);
    EXPECT_EQ(frontEnd_.calls, (std::vector<const char*>{"save", "quiet", "minmax", "reference", "restore"}));

    // The file holds what the block holds, its temperature unchanged.
    CaliData stored;
    // Binding another block to the same file makes the reload fill `stored` from disk, so the
    // comparison tests the file and not memory.
    state_.BindCaliData(&stored, file_.string());
    ASSERT_EQ(state_.ReloadCaliData(), 0);
    EXPECT_EQ(stored.CoefficientA(0), cali_->CoefficientA(0));
    EXPECT_EQ(stored.CoefficientB(1), cali_->CoefficientB(1));
    EXPECT_EQ(stored.CalTemperature(), kCalCelsius);
}

TEST_F(TempCompensationTest, ThreadStep)
{
    struct Case {
        const char* name;
        std::optional<double> celsius;
        bool selfCali;
        int16_t debugSwitch;
        float currentTemp;  // 0: not stored
        std::optional<int32_t> ch1, ch2;
        size_t events;  // CH1 alone is on
    };
    // Both 0 and 85 degrees are rejected and not stored as the current temperature.
    // Self-calibration sends zero corrections even when the read fails, and stores no temperature.
    // With the switch off the temperature is stored but nothing is sent. Corrections go to both
    // channels, events only to the one that is on.
    const Case cases[] = {
        {"read fails", std::nullopt, false, 1, 0.0f, std::nullopt, std::nullopt, 0},
        {"read fails, self-calibrating", std::nullopt, true, 1, 0.0f, 0, 0, 0},
        {"0 degrees", 0.0, false, 1, 0.0f, std::nullopt, std::nullopt, 0},
        {"85 degrees", 85.0, false, 1, 0.0f, std::nullopt, std::nullopt, 0},
        {"40 degrees", 40.0, false, 1, 40.0f, -5, -6, 1},
        {"40 degrees, switch off", 40.0, false, 0, 40.0f, std::nullopt, std::nullopt, 0},
        {"40 degrees, self-calibrating", 40.0, true, 1, 0.0f, 0, 0, 0},
        {"0.5 degrees: same whole degree as the last value", 0.5, false, 1, 0.5f, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        info_->bytes.fill(0);
        state_.SetSelfCaliTemp(kCalCelsius);
        state_.SetSourceOnMask(1);
        state_.SetDebugMsg(c.debugSwitch);
        if (c.selfCali)
            state_.SetFuncActive(kSelfCaliBit);
        sensor_.reading = c.celsius ? std::optional<int16_t>(Sixteenths(*c.celsius)) : std::nullopt;
        outputs_ = {};
        TempCompensation comp(sensor_, state_, *cali_, mutex_, outputs_.Outputs());
        // Starting at the calibration temperature keeps the start-up from measuring, so the steps
        // below use 0.3 and 0.4.
        sensor_.reading = Sixteenths(kCalCelsius);
        comp.StartupTempAdjust(frontEnd_);  // d 0: the stored coefficients
        sensor_.reading = c.celsius ? std::optional<int16_t>(Sixteenths(*c.celsius)) : std::nullopt;
        // Drops what the start-up sent, leaving only the output of ThreadStep().
        outputs_ = {};

        comp.ThreadStep();
        EXPECT_EQ(state_.GetCurrTemp(), c.currentTemp);
        EXPECT_EQ(outputs_.corrections[0], c.ch1);
        EXPECT_EQ(outputs_.corrections[1], c.ch2);
        EXPECT_EQ(outputs_.events.size(), c.events);
        if (c.events) {
            EXPECT_EQ(outputs_.events[0], (std::pair<int, int32_t>{0, -5}));
        }
        EXPECT_FALSE(mutex_.HeldByCurrentThread());
    }
}

TEST_F(TempCompensationTest, OpenFailureKeepsTheSensorClosed)
{
    sensor_.openResult = -1;
    comp_.OpenTempSensor();
    // A reading is available, but the closed sensor is not used: the correction is the 8 of a
    // missing sensor, not the -5 that 40 degrees would give.
    sensor_.reading = Sixteenths(40.0);
    EXPECT_FALSE(comp_.StartupTempAdjust(frontEnd_));
    EXPECT_EQ(outputs_.corrections[0], 8);  // d = 25 - (-1), A 0.3
}
