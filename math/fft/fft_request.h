#pragma once
// The hand-over between the Math page and the FFT worker. The page posts a job (its point
// count, ring slot, source position, gain, window and input samples are copied in), the worker
// takes the posted buffers in exchange for its own, so neither side ever reads what the other
// is writing. Flags: PENDING (the page asks), READY (the worker finished one), DISCARD (the
// settings changed since the post; the next result is dropped).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace fft_flag {
inline constexpr uint32_t kPending = 1;
inline constexpr uint32_t kReady = 2;
inline constexpr uint32_t kDiscard = 4;
}  // namespace fft_flag

// One transform's inputs: the first `points` entries of the window and the samples count.
struct FftJob {
    FftJob();

    int32_t points = 0;
    int32_t slot = 0;
    int16_t position = 0;
    // The probe ratio in dBVrms, else 1.
    float gain = 1.0F;
    std::vector<float> window;
    std::vector<uint8_t> samples;
};

// What the page posts: views of its own buffers, copied at the post.
struct FftPost {
    int32_t points = 0;
    int32_t slot = 0;
    int16_t position = 0;
    float gain = 1.0F;
    std::span<const float> window;
    std::span<const uint8_t> samples;
};

// One pass of the page: still awaited, a stale result dropped, or a result in the ring.
enum class FftPassOutcome { kAwaiting, kDropped, kReady };

class FftRequest {
public:
    uint32_t Flags() const;

    // Page side, once a pass: posts when idle or after an invalidation, then takes a result.
    FftPassOutcome ExchangeOnPass(const FftPost& post);
    // Copies the first `points` values and sets PENDING; false (nothing posted) for a count
    // outside 0..1048576 or views shorter than it.
    bool Post(const FftPost& post);
    // The settings changed: the result in flight is dropped.
    void Invalidate();

    // Worker side. Waits up to `timeout` for PENDING; then swaps the posted job into `job`.
    bool AwaitJob(FftJob& job, std::chrono::milliseconds timeout);
    // The transform could not be made: the request is dropped and the page posts again.
    void Fail();
    // PENDING cleared and READY set.
    void Finish();

private:
    void Clear(uint32_t bits);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    // flags_ and job_ are guarded by mutex_.
    uint32_t flags_ = 0;
    FftJob job_;
};
