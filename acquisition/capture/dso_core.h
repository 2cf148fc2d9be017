#pragma once
// The acquisition core: reads the channel frames out of the FPGA and keeps them per source.
//
// Locks: none of its own. Every caller (main loop, SCPI jobs, storage) holds _SysMutex, which
// guards all of it; its FPGA polls and settle pauses are fixed and bounded, so they run
// under that mutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "acquisition/capture/acquired_frames.h"
#include "acquisition/capture/dso_buffers.h"
#include "acquisition/capture/measure_samples.h"
#include "acquisition/traces/trace_builder.h"
#include "framework/draw/trace_buffer_source.h"

class DsoSettings;
class FpgaBus;
struct FifoReadVariant;
struct _SysRunInfo;

// One request for samples, owned by the caller.
struct SampleRequest {
    uint16_t Flags = 0;  // see the request flags below
    uint16_t Mask = 0;   // bit 0 CH1, bit 1 CH2
    std::array<uint16_t, 2> PeakA{};  // per channel the byte of register 788
    std::array<uint16_t, 2> PeakB{};  // per channel the byte of register 792
    std::array<int32_t, 2> MidLevel{};
    uint8_t* Buf1 = nullptr;  // null: not wanted
    uint8_t* Buf2 = nullptr;
    uint32_t Len1 = 0;  // bytes the buffer holds and the caller wants
    uint32_t Len2 = 0;
    uint16_t Status = 0;  // the FPGA run status when the request timed out
};

namespace request_flag {
inline constexpr uint16_t kPostMask = 0x1;
inline constexpr uint16_t kReadWaves = 0x2;
inline constexpr uint16_t kPostMaskAlt = 0x4;
inline constexpr uint16_t kProcessedTrace = 0x8;
inline constexpr uint16_t kExtremeCodes = 0x10;
inline constexpr uint16_t kMidLevels = 0x20;
}  // namespace request_flag

// Per channel {CH1, CH2}.
using ChannelPair = std::span<int32_t, 2>;

class DsoCore : public TraceBufferSource, public AcquiredFrames {
public:
    void SetNewFrame() override;
    uint32_t GetFrameCount() const override;
    // Counts a frame the FPGA reports (run status 1 or 2), except while stopped or scanning.
    uint32_t IncFrameCount();

    // Sources 0..10; null above.
    const uint8_t* GetTraceBuffer(int source) const override;

    // Binds the bus and the run information (both, or nothing is bound) and clears the extra
    // traces, copy buffers, traces and frame count. -1 in every case.
    int Init(FpgaBus* bus, _SysRunInfo* runInfo);

    // Channel read-out. A frame: 0 in every case. The length variants: the length, -1 when
    // the FPGA reported no block, or the run status when its ready bit never came. An empty
    // destination means the channel's copy buffer; a read never writes past a destination.
    int ReadChFrame(int ch);
    int ReadChFrameLen(int ch, std::span<uint8_t> dst, int len);
    int ReadChMemory(int ch, std::span<uint8_t> dst, int len, int stopAfter);
    // 0 once len bytes are in the copy buffer, else -1.
    int ReadChToCopy(int ch, int len);
    int SeekChMemory(int ch);
    // -1 when the start plus the offset leaves the signed 32-bit range of the read start.
    int SeekChMemoryAt(int ch, int64_t offset);

    // 0, or -1 for a null record or a time-out (Status then holds the run status).
    int Request(SampleRequest* req);
    void RequestAll();
    // Samples 100..5999 of both channels after a fresh frame; -1 when no frame came.
    int AcquireMinMax(ChannelPair min, ChannelPair max);
    // Means of samples 10..5999; returns the clip code.
    int AcquireChMeans(ChannelPair out);
    int MeasureChMidpoints(ChannelPair out);

    // Buffers and traces; a source out of range or an empty destination gives -1.
    int CopyTrace(int ch, std::span<uint8_t> dst);
    int PutTrace(int src, std::span<const uint8_t> data);
    int PutTraceFloat(int src, std::span<const float> values);
    int CopyTraceWords(int src, std::span<uint16_t> dst);
    int ClearTrace(int src);
    int ClearChCopy(int src);
    int ClearChSamples(int src);
    int ClearAllBuffers();
    int CopyChCopy(int ch, std::span<uint8_t> dst, int len);
    int LoadRefSamples(int src, std::span<const uint8_t> data, int len);
    // Copies at most the FFT input block; stores its sample rate when asked. The count copied.
    int GetFftInput(std::span<uint8_t> dst, int len, double* rate);

    // Flags and counters.
    uint16_t GetPendingMask() const;
    void ClearDoneMask();
    void ResetDoneMask();
    void SetReqFlags(uint16_t flags);
    void ClearNewFrame();
    void SetQueryFetchMask(uint32_t mask);
    uint32_t GetQueryFetchMask() const;
    // 1 or 2 ORs the bit in; 4 clears the bits and the done mask. -1.
    int SetConsumerBits(int value);
    uint16_t GetConsumerBits() const;
    void ClearFrameCount();
    void SetMathSyncFlag(uint8_t value);
    uint8_t GetMathSyncFlag() const;
    void SetMathRedrawFlag(uint8_t value);
    uint8_t GetMathRedrawFlag() const;
    void SetRecordActive(uint8_t value);
    uint8_t GetRecordActive() const;
    // The flag's address, for the pass/fail page.
    uint8_t* SetPassFailHold(uint8_t value);
    // The pass's key event: renews the knob-busy time of pass/fail.
    void TrackKnobTurn(int keyCode);
    // Rebuilds shown reference traces and, when due, the channel traces.
    void ProcessFrame();

    // Roll and scan: the points read (0 while fewer than 33 wait).
    int ReadRollData();
    int ReadScanData();
    // 2 normal; 3 roll, which clears the roll index, scan count, wrap flag, copy buffers and
    // traces. -1 for other modes.
    int SetReadoutMode(int mode);
    uint32_t GetRollIndex() const;
    uint32_t GetRollStopIndex() const;
    int16_t GetRollWrapped() const;
    uint32_t GetScanCount() const;
    void SetRollIndex(uint32_t index);
    void LatchRollIndex();
    int IsScanFull() const;
    void ResetScanCount();

    // The samples behind the screen columns into the copy buffer (len is not used). 0.
    int ReadDisplayFrame(int ch, int len);
    // -1 before the first frame; else what the length read gives.
    int ReadTrigSnippet(int ch, int32_t offset, int len);
    // -1 for an FFT source above CH2; 0 otherwise (also when nothing was due).
    int ReadFftInput();
    double CalcDecimatedRate();
    // The FFT point count the math side chose (its input block length).
    void SetFftLength(int points);

    // Deep memory.
    int SeekDeepMemory(int src);
    // The last deep read-out's first sample, counted from the trigger sample.
    int64_t GetDeepWindowStart() const { return deepWindowStart_.load(std::memory_order_relaxed); }
    int ReadDeepMemory();
    int CopyDeepMemory(int ch, std::span<uint8_t> dst);
    // Zeroes the whole deep buffer: the horizontal system drops it when the record changes.
    void ClearDeepMemory();
    // Counts the deep read-outs and clears, so a reader copies the buffer only when it changed.
    uint32_t GetDeepReadCount() const { return deepReadCount_; }
    void SetDecodeLength(uint32_t value);
    uint32_t GetDecodeLength() const;
    void SetDeepReadPass(uint8_t value);
    uint8_t GetDeepReadPass() const;

    // Pass/fail; a channel other than 0/1 or a null pointer gives -1 and changes nothing.
    int SetPassFailSource(int ch);
    int GetPassFailSource() const;
    int SetPassFailMask(int ch, int hTol, int vTol);
    void BuildPassFailMask();
    int SetPassFailEnable(int value);
    int GetPassFailEnable() const;
    void ClearPassFailCounts();
    int GetPassFailCounts(uint16_t* pass, uint16_t* fail) const;
    // The judgement of the newest trace, at the end of a trace build.
    void EvaluatePassFail();

    // Trace building. The CH1/CH2 traces from their copy buffers, then the pending pass/fail
    // mask and the judgement; -1 when the run information is missing or no channel is on.
    int BuildTraces();
    // The interpolation table over the first n samples of src, 100 points a step into dst.
    void UpsampleSinc(std::span<uint8_t> dst, std::span<const uint8_t> src, int n);
    // 0 and the point before the trigger crossing in out, or -1 and 50.
    int FindTrigCrossing(int mode, int ch, std::span<const uint8_t> buf, int start, int limit, int& out,
                         double scale);
    // The channel's frame as codes of the vertical setting of now, at most out.size() of them;
    // 0 while the channel holds no frame; -1 for a channel above CH2, an empty destination or
    // a record without a usable step.
    int GetMeasureSamples(int ch, std::span<uint16_t> out);
    // The record's points behind one screen column of the channel's frame in memory (the zoom
    // window's while zoom is on): GetMeasureSamples delivers 700 columns of them.
    double GetMeasurePointsPerPixel(int ch) const;
    // The FFT display's running average: mode is the frames so far, n the average count.
    void ResampleFloat(std::span<const float, kAverageValues> in, std::span<float, kAverageValues> out, int mode,
                       int n);
    // A read left a frame of the channel in its copy buffer (true), or the buffer was cleared.
    void NoteFrameHeld(int ch, bool held);

private:
    bool Bound() const { return bus_ != nullptr && runInfo_ != nullptr; }
    DsoSettings Settings() const;
    std::span<uint8_t, kSampleBufBytes> SampleSlot(int source) const;
    std::span<uint8_t, kSampleBufBytes> CopySlot(int source) const;
    std::span<uint8_t, kTraceBytes> TraceSlot(int source) const;

    // The read-out routine behind the read family.
    int ReadChannel(const FifoReadVariant& variant, int ch, std::span<uint8_t> dst, size_t len, int stopAfter);
    size_t ReadBlocksInto(int ch, std::span<uint8_t> room, size_t count);
    int ReadNotReady(const FifoReadVariant& variant, int ch);
    int ReadNoBlock(const FifoReadVariant& variant, int ch, int lastCount);
    // Registers 128, 288, 122, (2), 176, 148/150, 114, 160/162, 122 of a channel read.
    void LatchChannelStream(int ch, int64_t start, uint32_t step, bool selectTrigChannel);
    void ReleaseHoldUnlessStopped();
    // Registers 122, 128, 176, 148/150, 160/162, 122: where the next length read starts.
    void SeekReadStream(int ch, uint32_t start, uint32_t step);

    // The request's parts.
    bool WaitForFrame(SampleRequest& req, bool average);
    void RestartAfterRequest(bool average);
    void ReadExtremeCodes(SampleRequest& req);
    void CopyRequestedWaves(SampleRequest& req, bool halted, bool average);
    // The clip code of the sample pairs first..end-1 of both channels.
    int ClipCode(size_t first, size_t end) const;

    // Roll read of one channel at the roll index, split over the buffer end.
    void ReadRollBlock(int ch, size_t count);
    void FillGroundedChannel(int ch, std::span<uint8_t> codes);
    void ReadTraceBlock(int ch, bool zoom);
    void DeepReadEnd(bool lastChunkEmpty);
    bool HoldsForDeepRead() const;

    SweepView SweepOf(const DsoSettings& settings) const;
    void BuildChannelTrace(const DsoSettings& settings, int ch);

    int64_t upsampleSpan_ = 0;
    uint32_t frameCount_ = 0;
    uint16_t consumerBits_ = 0;
    int32_t interpRemainder_ = 0;
    int32_t interpPhase_ = 0;
    uint16_t pendingMask_ = 0;
    uint16_t requestFlags_ = 0;
    uint16_t doneMask_ = 0;
    uint16_t readoutMode_ = 2;
    uint16_t newFrame_ = 0;
    uint32_t queryFetchMask_ = 0;
    int16_t rollWrapped_ = 0;
    uint32_t rollIndex_ = 0;
    uint32_t rollStopIndex_ = 0;
    int32_t lastReadCount_ = 0;
    int32_t readLength_ = 0;
    int32_t decimationFactor_ = 1;
    FpgaBus* bus_ = nullptr;
    _SysRunInfo* runInfo_ = nullptr;
    int16_t passFailEnable_ = 0;
    uint16_t maskBuildPending_ = 0;
    int16_t passFailSource_ = 0;
    int16_t maskSource_ = 0;
    int16_t maskHTol_ = 5;
    int16_t maskVTol_ = 5;
    uint16_t passCount_ = 0;
    uint16_t failCount_ = 0;
    double fftSampleRate_ = 0.0;
    // SampleBuf, CopyBuf, TraceBuf, ExtraTraces, UpsampleBuf, TrigSnippet, FftInput, DeepBuf,
    // the staging buffer and the trace builder's scratch area.
    std::unique_ptr<DsoBuffers> buffers_ = std::make_unique<DsoBuffers>();
    std::array<int32_t, kDsoChannelCount> upsampleCount_{};
    uint32_t deepLength_ = 0;
    uint8_t recordActive_ = 0;
    uint32_t decodeLength_ = 0;
    std::atomic<int64_t> deepWindowStart_{0};
    uint8_t deepReadPass_ = 0;
    uint32_t deepReadCount_ = 0;
    uint32_t scanCount_ = 0;
    uint8_t passFailHold_ = 0;
    uint8_t knobBusy_ = 0;
    uint8_t mathSyncFlag_ = 0;
    uint8_t mathRedrawFlag_ = 0;
    int64_t lastKnobTurnMs_ = 0;
    int fftLength_ = 8192;
    // Trace building: the trigger placement the other channel follows, the FFT display's
    // average, the slope of the alternating crossing search, which copy buffers hold a frame
    // and which of those frames the low-pass filter already went over.
    InterpolationPlacement placement_;
    std::array<float, kAverageValues> averageHistory_{};
    uint16_t alternateFalling_ = 0;
    std::array<uint8_t, kDsoChannelCount> framesHeld_{};
    std::array<uint8_t, kDsoChannelCount> framesFiltered_{};
};
