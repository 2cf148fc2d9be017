/*
 * Checks the hand-over of transforms between a page and a worker, and the magnitudes that come
 * back. The page calls ExchangeOnPass with its window and samples until it reports kReady; the
 * worker's Step takes the pending job, transforms it and writes half as many magnitudes as points
 * into a slot of the ring. Most tests call Step themselves, which fixes the order of the two
 * sides, and the last one runs it on a thread. The page side reads the ring after kReady, because
 * a job in progress may still be writing the slot.
 */
#include "math/fft/fft_worker.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "math/fft/fft_window.h"

namespace {

constexpr int32_t kPoints = 8192;
constexpr int16_t kPosition = 127;
// A magnitude is never negative, so finding this value in the ring means that nothing was written
// there.
constexpr float kUntouched = -7.0F;

// The page's side of one source: its window and input block.
struct PageBuffers {
    // The coefficients are built once for the largest count and used for shorter ones. That works
    // for the rectangular window, which is 1 throughout, but the first part of another type is not
    // a whole window.
    explicit PageBuffers(int32_t window = fft_window::kRectangular)
        : coefficients(kMaxFftPoints), samples(kMaxFftPoints)
    {
        BuildFftWindow(coefficients, window, kMaxFftPoints);
    }
    void Fill(uint8_t code) { std::fill(samples.begin(), samples.end(), code); }
    FftPost Post(int32_t points, float gain = 1.0F, int32_t slot = 0) const
    {
        return {points, slot, kPosition, gain, coefficients, samples};
    }

    std::vector<float> coefficients;
    std::vector<uint8_t> samples;
};

class FftWorkerTest : public testing::Test {
protected:
    // Posts, runs the worker once and expects a result in the ring.
    std::span<const float> Transform(const FftPost& post)
    {
        EXPECT_EQ(request.ExchangeOnPass(post), FftPassOutcome::kAwaiting);
        worker.Step();
        EXPECT_EQ(request.ExchangeOnPass(post), FftPassOutcome::kReady);
        return std::as_const(ring).Values(post.slot, static_cast<size_t>(post.points / 2));
    }

    FftRequest request;
    MagnitudeRing ring;
    // Stands after request and ring because it is built from them; members are destroyed in
    // reverse order, so it also goes first.
    FftWorker worker{request, ring};
    PageBuffers page;
};

TEST_F(FftWorkerTest, InputAtThePositionGivesZeros)
{
    page.Fill(kPosition);
    const auto bins = Transform(page.Post(kPoints));
    ASSERT_EQ(bins.size(), static_cast<size_t>(kPoints / 2));
    EXPECT_TRUE(std::all_of(bins.begin(), bins.end(), [](float v) { return v == 0.0F; }));
}

TEST_F(FftWorkerTest, ConstantOffsetLandsInBinZeroOnly)
{
    // 40 gives 2.7 x 40 = 108 in bin 0, and -100 gives 270, as a magnitude has no sign.
    for (int offset : {1, 40, -100}) {
        SCOPED_TRACE(offset);
        page.Fill(static_cast<uint8_t>(kPosition + offset));
        const auto bins = Transform(page.Post(kPoints));
        EXPECT_NEAR(bins[0], 2.7 * std::abs(offset), 1e-3 * std::abs(offset));
        EXPECT_LT(*std::max_element(bins.begin() + 1, bins.end()), 1e-4F);
    }
}

TEST_F(FftWorkerTest, ProbeGainScalesTheSpectrum)
{
    // 64 periods of a 50-code sine: bin 64 alone.
    for (size_t i = 0; i < page.samples.size(); ++i)
        page.samples[i] =
            static_cast<uint8_t>(std::lround(kPosition + 50 * std::sin(2 * std::numbers::pi * 64 * i / kPoints)));
    const auto first = Transform(page.Post(kPoints));
    // A copy, because the second transform writes the same slot and would change the values that
    // first looks at.
    const std::vector<float> plain(first.begin(), first.end());
    const auto probed = Transform(page.Post(kPoints, 10.0F));
    // A sine splits between positive and negative frequencies, so its bin holds half the
    // amplitude: 0.5 x 2.7 x 50 = 67.5.
    EXPECT_NEAR(plain[64], 0.5 * 2.7 * 50, 0.5);
    EXPECT_NEAR(probed[64], 10.0F * plain[64], 1e-3F * probed[64]);
}

TEST_F(FftWorkerTest, WritesTheSlotOfTheRequest)
{
    page.Fill(kPosition + 10);
    EXPECT_NEAR(Transform(page.Post(65536, 1.0F, 199))[0], 27.0F, 1e-3F);
    EXPECT_NEAR(Transform(page.Post(131072, 1.0F, MagnitudeSlotFor(131072, 150)))[0], 27.0F, 1e-3F);
}

TEST(FftWorkerRefusalTest, FailedAllocationDropsTheRequestAndKeepsTheSlot)
{
    FftRequest request;
    MagnitudeRing ring;
    FftWorker worker(request, ring, [](size_t) -> void* { return nullptr; });
    std::ranges::fill(ring.Values(0, kPoints / 2), kUntouched);
    PageBuffers page;
    page.Fill(kPosition + 10);
    ASSERT_TRUE(request.Post(page.Post(kPoints)));
    worker.Step();
    // A request left pending would keep the page waiting for a result that never comes.
    EXPECT_EQ(request.Flags(), 0U);
    EXPECT_EQ(ring.Values(0, 1)[0], kUntouched);
}

TEST(FftWorkerRefusalTest, JobsOutsideTheRingOrTheCountsAreDropped)
{
    struct Case {
        int32_t points;
        int32_t slot;
    };
    // The first job would run past the end of the ring from slot 190; the next two fail on their
    // count, the last two on their slot.
    const Case cases[] = {{1'048'576, 190}, {12000, 0}, {4096, 0}, {65536, -1}, {65536, 200}};
    FftRequest request;
    MagnitudeRing ring;
    FftWorker worker(request, ring);
    PageBuffers page;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " in " << c.slot);
        // Post accepts these because the buffers are long enough; the worker judges count and
        // slot.
        ASSERT_TRUE(request.Post(page.Post(c.points, 1.0F, c.slot)));
        worker.Step();
        EXPECT_EQ(request.Flags(), 0U);
    }
}

TEST(FftRequestTest, PostRefusesViewsShorterThanTheCount)
{
    FftRequest request;
    const std::vector<float> window(100);
    const std::vector<uint8_t> samples(kPoints);
    EXPECT_FALSE(request.Post({kPoints, 0, kPosition, 1.0F, window, samples}));
    EXPECT_FALSE(request.Post({-1, 0, kPosition, 1.0F, window, samples}));
    EXPECT_EQ(request.Flags(), 0U);
}

TEST_F(FftWorkerTest, PointsChangedMidTransformUsesOnlyTheNewCount)
{
    page.Fill(kPosition + 10);
    ASSERT_EQ(request.ExchangeOnPass(page.Post(kPoints)), FftPassOutcome::kAwaiting);
    // The worker has taken the old job when the point count changes.
    FftJob running;
    // AwaitJob, Run and Finish stand in for Step, which would leave no gap to change the settings
    // in.
    ASSERT_TRUE(request.AwaitJob(running, std::chrono::milliseconds(0)));
    request.Invalidate();
    page.Fill(kPosition + 20);
    const FftPost fresh = page.Post(2 * kPoints);
    EXPECT_EQ(request.ExchangeOnPass(fresh), FftPassOutcome::kAwaiting);
    FftTransform(&fftwf_malloc).Run(running, ring);
    request.Finish();

    // The slot now holds the old result, 2.7 x 10 = 27, which must not be used. The fresh job is
    // posted by the end of this call, since the next Step completes it and gives 2.7 x 20 = 54.
    EXPECT_EQ(request.ExchangeOnPass(fresh), FftPassOutcome::kDropped);
    worker.Step();
    EXPECT_EQ(request.ExchangeOnPass(fresh), FftPassOutcome::kReady);
    EXPECT_NEAR(ring.Values(0, 1)[0], 54.0F, 1e-3F);
    EXPECT_EQ(request.Flags(), 0U);
}

TEST(FftHandOverTest, PostingWhileTheWorkerRuns)
{
    FftRequest request;
    MagnitudeRing ring;
    FftWorker worker(request, ring);
    std::atomic<bool> stop{false};
    std::thread thread([&] {
        while (!stop.load())
            worker.Step();
    });
    PageBuffers page;
    uint8_t code = kPosition + 1;
    page.Fill(code);
    // The settings change every few passes, whatever the worker is doing; every result used is
    // the transform of the input posted since the last change.
    int used = 0;
    // The limit on passes keeps a stuck hand-over from hanging the test; the count of used results
    // fails instead.
    for (int pass = 0; used < 20 && pass < 20000; ++pass) {
        const FftPassOutcome outcome = request.ExchangeOnPass(page.Post(kPoints));
        if (outcome == FftPassOutcome::kReady) {
            // An ASSERT here would return while the thread is still joinable, and destroying it
            // then ends the whole program.
            EXPECT_NEAR(ring.Values(0, 1)[0], 2.7F * (code - kPosition), 1e-3F);
            ++used;
        }
        // Changed after the result is checked, so code still matches the input behind it. The
        // highest code is 127 + 1 + 99 = 227, which fits a byte.
        if (pass % 7 == 3) {
            code = static_cast<uint8_t>(kPosition + 1 + pass % 100);
            page.Fill(code);
            // Without this, a result of the old samples could arrive as kReady and be compared
            // with the new code.
            request.Invalidate();
        }
        if (outcome == FftPassOutcome::kAwaiting)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    stop.store(true);
    thread.join();
    EXPECT_EQ(used, 20);
}

}  // namespace
