// The coarse volts/div search of auto set-up and the measurement steps it shares with the
// fine set.

#include <algorithm>
#include <cstdlib>

#include "acquisition/auto_setup/auto_setup.h"
#include "acquisition/auto_setup/auto_setup_steps.h"
#include "acquisition/auto_setup/auto_setup_tables.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/volts_codes.h"
#include "platform/clock.h"
#include "platform/fpga_registers.h"

namespace auto_setup {

namespace {

// Finds a usable volts/div index for each channel by measuring, rescaling and measuring again.
// SearchPasses works on a mask of open channels: it programs their scales, restarts acquisition,
// takes the extreme codes from WaitForPeaks and clears a channel's bit once it is settled or
// silent. Indices, peaks, spans and the shown count stay in AutoSetupContext for the later steps.
// RunScaleSearch adds the trigger hand-over and builds the result code; the fine set uses the same
// wait and conversion helpers.
constexpr int kStatusPolls = 2000;
constexpr int64_t kStatusPollMs = 1;
constexpr uint16_t kMultiScopeFrameBits = 0x3;
// The front end and the offset DAC need this long before a restart shows the new scale.
constexpr int64_t kSearchSettleMs = 300;
constexpr int64_t kMultiScopeSearchSettleMs = 350;

// Spans (codes) between these are too small to judge at this scale.
constexpr int kSmallSpanCodes = 15;
constexpr int kLargeSpanCodes = 30;
constexpr int16_t kClippedStep = 4;
constexpr int kSearchDivs = 6;
constexpr float kNoSignalVoltsPerDiv = 0.001f;
constexpr int16_t kFinestSearchIndex = 6;
constexpr int16_t kNoSignalIndex = 5;
constexpr int kMostOffsetTerm = 4;
// An index that comes up more often than this means the search goes round in circles.
constexpr int kMostVisits = 4;

// Under MultiScope both bits must be up, so one finished frame (1 or 2) is not enough. A negative
// read counts as not ready and leads to another poll.
bool FrameReady(const AutoSetupContext& ctx, FpgaBus& bus)
{
    if (ctx.MultiScope != 0)
        return bus.ReadReg(fpga_reg::kScanReady) == kMultiScopeFrameBits;
    const int done = bus.ReadReg(fpga_reg::kFrameDone);
    return done > 0;
}

// CH1 is in the low byte and CH2 in the next: 0x5AC8 gives 200 for CH1 and 90 for CH2.
int ByteOf(int word, int ch) { return (word >> (8 * ch)) & 0xFF; }

// Visits of each volts/div index per channel during one search.
class VisitCount {
public:
    // False once the index has come up more than kMostVisits times.
    bool Note(int ch, int16_t index)
    {
        // Clamped so that an index outside the table cannot reach past the array.
        const size_t slot = static_cast<size_t>(std::clamp<int>(index, 0, kMaxChannelIndex));
        // The count rises before the test: the fourth visit still passes, the fifth does not.
        return ++visits_[static_cast<size_t>(ch)][slot] <= kMostVisits;
    }

private:
    std::array<std::array<int, kMaxChannelIndex + 1>, kInputChannels> visits_{};
};

void NoteNoSignal(AutoSetupContext& ctx, int ch, int& noSignalBits)
{
    // A channel can be found silent on several passes, but ShownCount must drop only once for it.
    if ((noSignalBits & NoSignalBit(ch)) != 0)
        return;
    noSignalBits |= NoSignalBit(ch);
    --ctx.ShownCount;
}

// A silent trigger channel hands the trigger to the other searched channel when that one
// showed a signal.
void HandOverTrigger(AutoSetupContext& ctx, int searched, int noSignalBits)
{
    const int ch = ctx.TrigCh;
    const int other = 1 - ch;
    // A channel that was not searched has no bit set either, so the mask test keeps it from
    // passing as one with a signal.
    if ((ch == 0 || ch == 1) && (noSignalBits & NoSignalBit(ch)) != 0 && InMask(searched, other) &&
        (noSignalBits & NoSignalBit(other)) == 0)
        ctx.TrigCh = static_cast<int16_t>(other);
}

// The passes of the search; the outcome's result is only set on failure.
SearchOutcome SearchPasses(AutoSetupContext& ctx, int mask)
{
    SearchOutcome outcome;
    VisitCount visits;
    FpgaBus& bus = ctx.Res->bus;
    while (mask != 0) {
        // Stopped while the scales change and restarted after the pause, so the peaks come from
        // the new scale alone.
        bus.StopAcquire();
        for (int ch = 0; ch < kInputChannels; ++ch)
            if (InMask(mask, ch))
                ApplyScale(ctx, ch);
        ctx.Res->clock.SleepFor(ctx.MultiScope != 0 ? kMultiScopeSearchSettleMs : kSearchSettleMs);
        bus.ResetAcquire();
        const std::optional<Peaks> peaks = WaitForPeaks(ctx);
        if (!peaks) {
            outcome.result = -1;
            outcome.timedOut = true;
            return outcome;
        }
        for (int ch = 0; ch < kInputChannels; ++ch) {
            if (!InMask(mask, ch))
                continue;
            const auto slot = static_cast<size_t>(ch);
            const int high = peaks->high[slot];
            const int low = peaks->low[slot];
            // Kept for the trigger level that AutoSetup sets after the first search.
            ctx.PeakA[slot] = static_cast<uint16_t>(high);
            ctx.PeakB[slot] = static_cast<uint16_t>(low);
            int16_t& index = ctx.ScaleIdx[slot];
            const int span = std::abs(high - low);
            const bool clipped = high > kScreenTopCode || low < kScreenBottomCode;
            const auto leave = [&mask, ch] { mask &= ~(1 << ch); };
            // A clipped span of 15 to 30 codes is left to the branches below: 240 and 220 are a
            // small signal far off centre, which the offset term handles better than a blind step.
            if ((span < kSmallSpanCodes || span > kLargeSpanCodes) && clipped) {
                // There is no coarser scale left, so the channel is done, and it is not counted as
                // silent.
                if (index >= kMaxChannelIndex) {
                    leave();
                    continue;
                }
                // Clipped codes do not tell the true size, so the step is a fixed 4 indices: 8
                // becomes 12, or the last index if that is lower.
                index = static_cast<int16_t>(std::min<int>(index + kClippedStep, kMaxChannelIndex));
                if (!visits.Note(ch, index)) {
                    outcome.result = -1;
                    return outcome;
                }
            } else if (span > kLargeSpanCodes) {
                ctx.SpanV[slot] = SpanVolts(ctx, ch, span + OffsetTerm(ctx, ch, high, low));
                leave();
            } else if (index > kFinestSearchIndex) {
                const int offset = OffsetTerm(ctx, ch, high, low);
                // `index` refers to the same ScaleIdx entry that SpanVolts reads, so the volts
                // must be worked out before it changes.
                ctx.SpanV[slot] = SpanVolts(ctx, ch, span + offset);
                // The signal is to fill 6 divisions: 0.3 V asks for 0.05 V/div.
                const float perDiv = ctx.SpanV[slot] / static_cast<float>(kSearchDivs);
                if (perDiv <= kNoSignalVoltsPerDiv) {
                    index = kFinestSearchIndex;
                    NoteNoSignal(ctx, ch, outcome.noSignalBits);
                } else {
                    index = ScaleIndexFor(perDiv);
                }
                if (!visits.Note(ch, index)) {
                    outcome.result = -1;
                    return outcome;
                }
                // With an offset of at most 4 codes the channel stays in the mask and is measured
                // again at the new index.
                if (offset > kMostOffsetTerm)
                    leave();
            } else {
                // At index 6 or finer, a span of at most 30 codes counts as no signal.
                index = kNoSignalIndex;
                NoteNoSignal(ctx, ch, outcome.noSignalBits);
                leave();
            }
        }
    }
    return outcome;
}

}  // namespace

std::optional<Peaks> WaitForPeaks(const AutoSetupContext& ctx)
{
    FpgaBus& bus = ctx.Res->bus;
    for (int poll = 0; poll < kStatusPolls; ++poll) {
        // The first poll comes without a pause, so a frame that is already there costs no wait.
        if (poll > 0)
            ctx.Res->clock.SleepFor(kStatusPollMs);
        if (!FrameReady(ctx, bus))
            continue;
        const int high = bus.ReadReg(fpga_reg::kLargestCodes);
        const int low = bus.ReadReg(fpga_reg::kSmallestCodes);
        // A negative word is a failed read and would otherwise be split into false codes.
        if (high < 0 || low < 0)
            return std::nullopt;
        Peaks peaks;
        for (int ch = 0; ch < kInputChannels; ++ch) {
            peaks.high[static_cast<size_t>(ch)] = ByteOf(high, ch);
            peaks.low[static_cast<size_t>(ch)] = ByteOf(low, ch);
        }
        return peaks;
    }
    return std::nullopt;
}

int OffsetTerm(const AutoSetupContext& ctx, int ch, int high, int low)
{
    if (ctx.Res->vertical.GetChCoupling(ch) == kAcCoupling)
        return 0;
    return std::abs((high + low) / 2 - kCentrePosition);
}

float SpanVolts(const AutoSetupContext& ctx, int ch, int codes)
{
    return VoltsPerCode(VoltsPerDivAt(ctx.ScaleIdx[static_cast<size_t>(ch)])) * static_cast<float>(codes);
}

void ApplyScale(const AutoSetupContext& ctx, int ch)
{
    Ysystem& vertical = ctx.Res->vertical;
    vertical.SetChScaleIndex(ch, ctx.ScaleIdx[static_cast<size_t>(ch)]);
    vertical.StepChScale(ch, 0);
}

// Whole milliseconds only: 1500 us pauses for 1 ms, and anything below 1000 us gives 0.
void Settle(const AutoSetupContext& ctx) { ctx.Res->clock.SleepFor(ctx.SettleUs / 1000); }

// ShownCount must hold the number of channels before the call, since the passes count down from
// it. The hand-over also happens when an index came up too often, but not after a time-out.
SearchOutcome RunScaleSearch(AutoSetupContext& ctx, int mask)
{
    const int searched = mask & kBothChannels;
    SearchOutcome outcome = SearchPasses(ctx, searched);
    if (outcome.timedOut)
        return outcome;
    HandOverTrigger(ctx, searched, outcome.noSignalBits);
    // With CH2 silent the result is 0x200 | 3 = 0x203; an empty mask gives 3 without a single
    // pass.
    if (outcome.result == 0)
        outcome.result = outcome.noSignalBits | kBothChannels;
    return outcome;
}

}  // namespace auto_setup

int AutoScaleSearch(AutoSetupContext* ctx, int mask)
{
    if (ctx == nullptr || ctx->Res == nullptr)
        return -1;
    return auto_setup::RunScaleSearch(*ctx, mask).result;
}
