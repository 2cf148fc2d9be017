#pragma once
// The acquisition core's sample, trace and deep-memory buffers: about 12.7 MB, built once
// with the core and never per frame, so a pass allocates nothing.

#include <array>
#include <cstddef>
#include <cstdint>

// Sources: 0 CH1, 1 CH2, 3 math, 4/5 FFT hold traces, 6/7 references, 9/10 the pass/fail mask.
inline constexpr size_t kDsoSourceCount = 11;
inline constexpr size_t kDsoChannelCount = 2;
inline constexpr size_t kSampleBufBytes = 8192;
inline constexpr size_t kRecordSamples = 7000;
inline constexpr size_t kTraceColumns = 700;
inline constexpr size_t kTraceBytes = 2 * kTraceColumns;
inline constexpr size_t kExtraTraceBytes = 5600;
inline constexpr size_t kUpsampleBufBytes = 102400;
inline constexpr size_t kTrigSnippetBytes = 100;
inline constexpr size_t kFftInputBytes = 1'048'576;
inline constexpr size_t kDeepBufBytes = 10'240'000;
// The FPGA hands samples out in blocks of this size.
inline constexpr size_t kFifoBlockBytes = 32;
// Bytes a stream starts with that are not samples.
inline constexpr size_t kStreamHeaderBytes = 2;
// The largest read goes through staging: an FFT block, its header and one block more.
inline constexpr size_t kStagingBytes = kFftInputBytes + kStreamHeaderBytes + kFifoBlockBytes;
// The trace builder's work area: 100 upsampled points per sample of a 1400-sample frame.
inline constexpr size_t kTraceScratchBytes = 100 * 1400;
// The mask bounds live in these trace slots.
inline constexpr size_t kMaskUpperSlot = 9;
inline constexpr size_t kMaskLowerSlot = 10;

using SampleBlock = std::array<uint8_t, kSampleBufBytes>;
using TraceBlock = std::array<uint8_t, kTraceBytes>;

struct DsoBuffers {
    std::array<SampleBlock, kDsoSourceCount> sampleBuf{};
    // The last frame handed out; for CH1/CH2 also the roll and scan buffer and the display frame.
    std::array<SampleBlock, kDsoSourceCount> copyBuf{};
    std::array<TraceBlock, kDsoSourceCount> traceBuf{};
    std::array<uint8_t, kExtraTraceBytes> extraTraces{};
    std::array<std::array<uint8_t, kUpsampleBufBytes>, kDsoChannelCount> upsampleBuf{};
    std::array<std::array<uint8_t, kTrigSnippetBytes>, kDsoChannelCount> trigSnippet{};
    std::array<uint8_t, kFftInputBytes> fftInput{};
    std::array<uint8_t, kDeepBufBytes> deepBuf{};
    std::array<uint8_t, kStagingBytes> staging{};
    std::array<uint8_t, kTraceScratchBytes> traceScratch{};
};
