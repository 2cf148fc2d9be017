// The channel read-out: one routine reads the FIFO stream of a channel in 32-byte blocks, and
// a table tells the four variants apart (where the bytes go, how long to wait, when to stop,
// what a grounded channel gets and what is left behind).

#include <algorithm>
#include <cstdio>
#include <limits>

#include "acquisition/capture/dso_core.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/capture/poll_pacer.h"
#include "acquisition/vertical/code_doubling.h"
#include "core/fpga/fpga_bus.h"
#include "platform/fpga_registers.h"

namespace {

constexpr int kBlockTries = 50;
// A short read first waits until the FPGA holds all of it.
constexpr int kShortLength = 1024;
constexpr int kShortWaitPolls = 2001;

}  // namespace

// One row of rules for ReadChannel. The routine branches on these fields instead of on the caller,
// so a new kind of read needs a new row rather than a second loop.
struct FifoReadVariant {
    // None means that a grounded channel is not treated specially and its FIFO is read like
    // another's.
    enum class GroundFill { Mirrored, Plain, None };
    // FrameDone updates the pending and done masks, MemoryDone just flags a new frame, and Nothing
    // leaves the state alone.
    enum class Ending { FrameDone, MemoryDone, Nothing };
    // A frame read always answers 0; a length read its length, -1 without a block and the run
    // status without the ready bit; a copy read 0 or -1.
    enum class Answer { Frame, Length, Copy };

    bool staging;            // through the staging buffer, the header dropped
    int pollLimit;           // ready polls before giving up
    bool pollLimitPerBlock;  // else for the whole read
    int64_t pauseUs;
    bool firstCountEnds;     // a block count below 1 ends the read at once
    // Staging reads lose the stream header from the front, so a read of exactly the length would
    // come up short; one more block of 32 makes up for it. A length of 1400 reads 1432 bytes.
    size_t extraBytes;       // read on past the length
    GroundFill ground;
    Ending ending;
    Answer answer;
    const char* notReadyLine;
    const char* noBlockFormat;
};

using GroundFill = FifoReadVariant::GroundFill;
using Ending = FifoReadVariant::Ending;
using Answer = FifoReadVariant::Answer;

namespace {

constexpr const char* kNotReady = "--- DelayCnt >= 500 ";
constexpr const char* kNoBlock = "Error Dso ch = %d ReadLength = %d Status = %d\n";

// staging, polls, per block, pause us, first count ends, extra bytes, ground, ending, answer,
// the two console lines.
constexpr FifoReadVariant kReadFrame{
    true, 5000, false, 500, false, 32, GroundFill::Mirrored, Ending::FrameDone, Answer::Frame, kNotReady, kNoBlock};
// Differs from kReadFrame in the answer alone.
constexpr FifoReadVariant kReadFrameLen{
    true, 5000, false, 500, false, 32, GroundFill::Mirrored, Ending::FrameDone, Answer::Length, kNotReady, kNoBlock};
// The limit of 500 polls starts again for each try at a block, so a long read may take far longer
// in total than one wait, unlike the frame reads with their single budget of 5000.
constexpr FifoReadVariant kReadMemory{
    false, 500, true, 500, false, 0, GroundFill::Plain, Ending::MemoryDone, Answer::Length, "DelayCnt >= 500 ",
    "Error Dso ch = %d ReadLength = %d    Status = %d \n"};
// Silent variant: no console lines, no masks and no hold register. It gives up on the first count
// without a full block.
constexpr FifoReadVariant kReadToCopy{
    false, 500, true, 1000, true, 0, GroundFill::None, Ending::Nothing, Answer::Copy, nullptr, nullptr};

// A source's bit in the pending and done masks.
uint16_t ChannelBit(int ch) { return static_cast<uint16_t>(ch >= 0 && ch < 16 ? 1u << ch : 0); }

int Succeeded(const FifoReadVariant& variant, size_t len)
{
    return variant.answer == Answer::Length ? static_cast<int>(len) : 0;
}

}  // namespace

// The flat code drawn for a grounded channel is its vertical position. A position of 100 on an
// inverted channel becomes 155 when mirroring is asked for.
uint8_t DsoSettings::GroundCode(int channel, bool mirrorWhenInverted) const
{
    const VerticalSourceRecord vertical = Vertical(channel);
    int code = vertical.Get(vertical_record::kPosition);
    if (mirrorWhenInverted && (vertical.Get(vertical_record::kInvertWord) & kInvertMirrorBit) != 0)
        code = 255 - code;
    return static_cast<uint8_t>(std::clamp(code, 0, 255));
}

// Points the FPGA at a channel's samples for the read that follows. Source, start and step are
// written while the read latch is 1, and the latch drops last, after the set is complete. A
// negative start goes out as two's complement halves: -91 has low word 0xFFA5 and high word
// 0xFFFF. The hold set here stays on until the read ends.
void DsoCore::LatchChannelStream(int ch, int64_t start, uint32_t step, bool selectTrigChannel)
{
    const auto start32 = static_cast<uint32_t>(start);
    bus_->WriteReg(fpga_reg::kHold, 1);
    bus_->WriteReg(fpga_reg::kPairB, 0);
    bus_->WriteReg(fpga_reg::kReadLatch, 1);
    if (selectTrigChannel)
        bus_->WriteReg(fpga_reg::kAcquisitionSelect, static_cast<uint16_t>(ch));
    bus_->WriteReg(fpga_reg::kReadSource, fpga_reg::ReadSourceOf(ch));
    bus_->WriteReg(fpga_reg::kReadStartLow, static_cast<uint16_t>(start32));
    bus_->WriteReg(fpga_reg::kReadStartHigh, static_cast<uint16_t>(start32 >> 16));
    bus_->WriteReg(fpga_reg::kPairStrobe, 1);
    bus_->WriteReg(fpga_reg::kReadStepLow, static_cast<uint16_t>(step));
    bus_->WriteReg(fpga_reg::kReadStepHigh, static_cast<uint16_t>(step >> 16));
    bus_->WriteReg(fpga_reg::kReadLatch, 0);
}

// A stopped scope keeps its hold; otherwise acquisition may go on.
void DsoCore::ReleaseHoldUnlessStopped()
{
    if (!Settings().Stopped())
        bus_->WriteReg(fpga_reg::kHold, 0);
}

// Common loop behind the public reads. A grounded channel is answered with a flat line; otherwise
// blocks are taken until the target is reached, staging is copied out without its header, and the
// variant's ending updates the shared state. The stream must have been positioned beforehand.
int DsoCore::ReadChannel(const FifoReadVariant& variant, int ch, std::span<uint8_t> dst, size_t len, int stopAfter)
{
    DsoSettings settings = Settings();
    const uint16_t channelBit = ChannelBit(ch);
    // No FIFO access takes place here; the destination is filled, up to its own size, and the read
    // answers as if it had succeeded.
    if (variant.ground != GroundFill::None &&
        settings.Vertical(ch).Get(vertical_record::kCoupling) == kGroundCoupling) {
        const uint8_t code = settings.GroundCode(ch, variant.ground == GroundFill::Mirrored);
        std::fill_n(dst.begin(), std::min(len, dst.size()), code);
        newFrame_ = 1;
        if (variant.ending == Ending::MemoryDone)
            bus_->WriteReg(fpga_reg::kHold, 0);
        else
            ReleaseHoldUnlessStopped();
        return Succeeded(variant, len);
    }

    // Bytes go to staging (the header kept there) or straight to the destination.
    const std::span<uint8_t> room = variant.staging ? std::span<uint8_t>(buffers_->staging) : dst;
    // The extra bytes are limited by the room, so a length that fills the buffer gets fewer of
    // them.
    const size_t target = std::min(len + variant.extraBytes, room.size());
    const VerticalSourceRecord vertical = settings.Vertical(ch);
    const bool doubled = vertical.Get(vertical_record::kAcqIndex) == kDoubledScaleIndex;
    const int acqPosition = vertical.Get(vertical_record::kAcqPosition);

    PollPacer pacer(bus_->BusClock(), variant.pauseUs);
    // The wanted count is one block above the length rounded down: 50 bytes give 32 + 32 = 64, and
    // the FIFO must hold more than that. After 2001 polls the read goes ahead anyway, and the main
    // loop below applies its own limits.
    if (variant.staging && len < static_cast<size_t>(kShortLength)) {
        const int wanted = static_cast<int>(len / kFifoBlockBytes * kFifoBlockBytes + kFifoBlockBytes);
        for (int polls = 0; polls < kShortWaitPolls && static_cast<int16_t>(bus_->ReadReg(fpga_reg::kFifoCount)) <= wanted;
             ++polls)
            pacer.Pause();
    }

    size_t have = 0;
    int polls = 0;
    int lastCount = 0;
    while (have < target) {
        int blocks = 0;
        // A ready FIFO can still report less than one block, so the count is tried up to 50 times
        // before giving up.
        for (int tries = 0; tries < kBlockTries && blocks <= 0; ++tries) {
            // Without the per-block rule, polls carries over from block to block and limits the
            // whole read.
            if (variant.pollLimitPerBlock)
                polls = 0;
            while ((bus_->ReadReg(fpga_reg::kFifoReady) & 1) == 0) {
                if (++polls > variant.pollLimit)
                    return ReadNotReady(variant, ch);
                pacer.Pause();
            }
            // Signed, so a code such as 0xFFFF counts as no block instead of as 65,535 bytes.
            lastCount = static_cast<int16_t>(bus_->ReadReg(fpga_reg::kFifoCount));
            blocks = lastCount / static_cast<int>(kFifoBlockBytes);
            if (blocks <= 0 && variant.firstCountEnds)
                return -1;
        }
        if (blocks <= 0)
            return ReadNoBlock(variant, ch, lastCount);
        const size_t offered = static_cast<size_t>(blocks) * kFifoBlockBytes;
        const size_t taken = ReadBlocksInto(ch, room.subspan(have), std::min(offered, target - have));
        // Covers the bytes just added and nothing before them; earlier ones are already doubled
        // and would be changed twice.
        if (doubled)
            DoubleAroundPosition(room.subspan(have, taken), acqPosition);
        have += taken;
    }

    if (variant.staging) {
        // The inner minimum keeps the subtraction from wrapping below zero when fewer bytes than
        // the header were read.
        const size_t kept = std::min({len, dst.size(), have - std::min(have, kStreamHeaderBytes)});
        std::copy_n(buffers_->staging.begin() + kStreamHeaderBytes, kept, dst.begin());
    }
    switch (variant.ending) {
    case Ending::FrameDone:
        pendingMask_ = static_cast<uint16_t>(pendingMask_ & ~channelBit);
        doneMask_ = static_cast<uint16_t>(doneMask_ | channelBit);
        newFrame_ = 1;
        ReleaseHoldUnlessStopped();
        break;
    case Ending::MemoryDone:
        newFrame_ = 1;
        // The hold is kept unless the caller passes 1, so a record can be read in several calls
        // from the same stream.
        if (stopAfter == 1)
            ReleaseHoldUnlessStopped();
        break;
    case Ending::Nothing:
        break;
    }
    return Succeeded(variant, len);
}

// Moves up to count bytes from the FIFO into room and answers how many were taken. The FIFO is
// read in whole blocks: for 50 bytes, 32 go directly into room and 18 come from a second block
// read through a local buffer.
size_t DsoCore::ReadBlocksInto(int ch, std::span<uint8_t> room, size_t count)
{
    // Only the channels have a FIFO to read; the FPGA's bytes of another source are dropped.
    if (ch > 1) {
        // The full count is answered although room is untouched; the loop in ReadChannel would
        // otherwise make no progress.
        lastReadCount_ = 0;
        return count;
    }
    const size_t whole = std::min(count, room.size()) / kFifoBlockBytes * kFifoBlockBytes;
    size_t taken = 0;
    if (whole > 0) {
        lastReadCount_ = bus_->ReadSampleFifo(room.first(whole));
        taken = whole;
    }
    const size_t rest = std::min(count, room.size()) - whole;
    if (rest > 0) {
        // A block that does not fit: read whole, keep what fits.
        std::array<uint8_t, kFifoBlockBytes> tail{};
        // The part of this block that does not fit has left the FIFO and is dropped.
        lastReadCount_ = bus_->ReadSampleFifo(tail);
        std::copy_n(tail.begin(), rest, room.begin() + static_cast<std::ptrdiff_t>(whole));
        taken += rest;
    }
    return taken;
}

// Ends a read whose FIFO stayed quiet too long. The run status is read before the hold is
// released, and the channel leaves the pending mask without being marked done. A copy read changes
// nothing and answers -1.
int DsoCore::ReadNotReady(const FifoReadVariant& variant, int ch)
{
    if (variant.answer == Answer::Copy)
        return -1;
    std::puts(variant.notReadyLine);
    const int status = bus_->ReadRunStatus();
    bus_->WriteReg(fpga_reg::kHold, 0);
    pendingMask_ = static_cast<uint16_t>(pendingMask_ & ~ChannelBit(ch));
    return variant.answer == Answer::Length ? status : 0;
}

// Unlike ReadNotReady this leaves the hold and the pending mask as they are; it reports the last
// count and the frame-done register.
int DsoCore::ReadNoBlock(const FifoReadVariant& variant, int ch, int lastCount)
{
    if (variant.answer == Answer::Copy)
        return -1;
    std::printf(variant.noBlockFormat, ch, lastCount, bus_->ReadReg(fpga_reg::kFrameDone));
    return variant.answer == Answer::Length ? -1 : 0;
}

// Positions the stream itself and then reads a full record into the channel's sample slot, so no
// seek is needed before it.
int DsoCore::ReadChFrame(int ch)
{
    if (!Bound() || ch < 0)
        return 0;
    const DsoSettings settings = Settings();
    const size_t record = settings.RecordOf(ch);
    const auto pointsPerPixel =
        static_cast<float>(settings.Horizontal(record, horizontal_field::kRecordPointsPerPixel));
    // Above 10 points per pixel samples are skipped: 25 gives 25 / 10 cut to 2, and so step word
    // 32. Otherwise the step is one sample.
    const uint32_t step = pointsPerPixel > 10.0f ? static_cast<uint32_t>(static_cast<int>(pointsPerPixel / 10) * 16) : 16;
    LatchChannelStream(ch, settings.ChannelReadStart(ch), step, false);
    return ReadChannel(kReadFrame, ch, SampleSlot(ch).first(kRecordSamples), kRecordSamples, 0);
}

// Reads on from the current stream position, so a latch or seek must come first. An empty
// destination selects the channel's copy slot.
int DsoCore::ReadChFrameLen(int ch, std::span<uint8_t> dst, int len)
{
    if (!Bound() || ch < 0 || len < 0)
        return -1;
    const std::span<uint8_t> target = dst.empty() ? std::span<uint8_t>(CopySlot(ch)) : dst;
    // Leaves staging space for the header and the extra block, so the length asked for still fits
    // after the header is dropped.
    const size_t most = kStagingBytes - kStreamHeaderBytes - kFifoBlockBytes;
    return ReadChannel(kReadFrameLen, ch, target, std::min(static_cast<size_t>(len), most), 0);
}

// Reads straight into the destination, with no staging and no header removed; start with
// SeekChMemory. The length is cut to the destination before the read, and the answer is that cut
// length.
int DsoCore::ReadChMemory(int ch, std::span<uint8_t> dst, int len, int stopAfter)
{
    if (!Bound() || ch < 0 || len < 0)
        return -1;
    const std::span<uint8_t> target = dst.empty() ? std::span<uint8_t>(CopySlot(ch)) : dst;
    return ReadChannel(kReadMemory, ch, target, std::min(static_cast<size_t>(len), target.size()), stopAfter);
}

// Fills the channel's copy slot from the current stream position; the answer is 0 or -1, not a
// length.
int DsoCore::ReadChToCopy(int ch, int len)
{
    if (!Bound() || ch < 0 || len < 0)
        return -1;
    return ReadChannel(kReadToCopy, ch, CopySlot(ch), std::min(static_cast<size_t>(len), kSampleBufBytes), 0);
}

int DsoCore::SeekChMemory(int ch) { return SeekChMemoryAt(ch, 0); }

int DsoCore::SeekChMemoryAt(int ch, int64_t offset)
{
    if (!Bound() || ch < 0)
        return -1;
    const int64_t start = Settings().ChannelReadStart(ch) + offset;
    // The start registers hold 32 bits, so a sum outside that range is refused before a register
    // is written.
    if (start < std::numeric_limits<int32_t>::min() || start > std::numeric_limits<int32_t>::max())
        return -1;
    SeekReadStream(ch, static_cast<uint32_t>(start), 16);
    return 0;
}

// Shorter relative of LatchChannelStream: it leaves the pair registers and the acquisition select
// alone. The hold is set and not released here; that is left to the read that follows or to a
// later release.
void DsoCore::SeekReadStream(int ch, uint32_t start, uint32_t step)
{
    bus_->WriteReg(fpga_reg::kReadLatch, 1);
    bus_->WriteReg(fpga_reg::kHold, 1);
    bus_->WriteReg(fpga_reg::kReadSource, fpga_reg::ReadSourceOf(ch));
    bus_->WriteReg(fpga_reg::kReadStartLow, static_cast<uint16_t>(start));
    bus_->WriteReg(fpga_reg::kReadStartHigh, static_cast<uint16_t>(start >> 16));
    bus_->WriteReg(fpga_reg::kReadStepLow, static_cast<uint16_t>(step));
    bus_->WriteReg(fpga_reg::kReadStepHigh, static_cast<uint16_t>(step >> 16));
    bus_->WriteReg(fpga_reg::kReadLatch, 0);
}
