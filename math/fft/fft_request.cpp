/*
 * Passes jobs and results between two threads under one mutex. The page calls ExchangeOnPass; the
 * worker takes a job with AwaitJob and must end it with Finish or Fail. PENDING stays set while
 * the worker computes, which keeps the page from posting again unless DISCARD is set.
 */
#include "math/fft/fft_request.h"

#include <algorithm>
#include <utility>

#include "math/fft/magnitude_ring.h"

namespace {

bool Has(uint32_t flags, uint32_t bit) { return (flags & bit) != 0; }

}  // namespace

// Full-size buffers from the start let Post copy up to the largest count without allocating under
// the lock.
FftJob::FftJob() : window(kMaxFftPoints, 0.0F), samples(kMaxFftPoints, 0) {}

uint32_t FftRequest::Flags() const
{
    const std::lock_guard lock(mutex_);
    return flags_;
}

FftPassOutcome FftRequest::ExchangeOnPass(const FftPost& post)
{
    uint32_t flags = Flags();
    if (flags == 0 || Has(flags, fft_flag::kDiscard)) {
        Post(post);
        flags = Flags();
    }
    if (!Has(flags, fft_flag::kReady))
        return FftPassOutcome::kAwaiting;
    Clear(fft_flag::kReady);
    if (Has(flags, fft_flag::kDiscard)) {
        // A PENDING bit still set is left alone, so a job just posted stays queued when the old
        // result is dropped.
        Clear(fft_flag::kDiscard);
        return FftPassOutcome::kDropped;
    }
    return FftPassOutcome::kReady;
}

bool FftRequest::Post(const FftPost& post)
{
    if (post.points < 0 || post.points > kMaxFftPoints || post.window.size() < static_cast<size_t>(post.points) ||
        post.samples.size() < static_cast<size_t>(post.points))
        return false;
    const auto count = static_cast<size_t>(post.points);
    {
        const std::lock_guard lock(mutex_);
        job_.points = post.points;
        job_.slot = post.slot;
        job_.position = post.position;
        job_.gain = post.gain;
        std::copy_n(post.window.begin(), count, job_.window.begin());
        std::copy_n(post.samples.begin(), count, job_.samples.begin());
        flags_ |= fft_flag::kPending;
    }
    // Outside the lock, so the woken worker does not at once block on it.
    posted_.notify_one();
    return true;
}

void FftRequest::Invalidate()
{
    const std::lock_guard lock(mutex_);
    flags_ |= fft_flag::kDiscard;
}

void FftRequest::Clear(uint32_t bits)
{
    const std::lock_guard lock(mutex_);
    flags_ &= ~bits;
}

bool FftRequest::AwaitJob(FftJob& job, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!posted_.wait_for(lock, timeout, [this] { return (flags_ & fft_flag::kPending) != 0; }))
        return false;
    // `job` must bring buffers of full size, as the next Post copies into them.
    std::swap(job, job_);
    return true;
}

void FftRequest::Fail()
{
    const std::lock_guard lock(mutex_);
    flags_ = 0;
}

void FftRequest::Finish()
{
    // One step: between a cleared PENDING and a set READY the page would see an idle record
    // and post the input it already handed over once more.
    const std::lock_guard lock(mutex_);
    flags_ = (flags_ & ~fft_flag::kPending) | fft_flag::kReady;
}
