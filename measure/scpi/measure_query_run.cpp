/*
 * Brings the engine's results up to date for one measurement query. UpdateQueryResults works out
 * the channel mask and passes it on: RunDirect posts a request for the main loop, waits and
 * measures, while RunTimed asks the cache first and, if the bank is stale, fetches the samples
 * itself and measures. Both clear the first source's query bank before RunEngine fills it again.
 * The direct path then drops the cache entries and the timed path records them, so a bank written
 * by a direct run does not count as fresh later.
 */
#include "measure/scpi/measure_query_run.h"

#include <cstdio>
#include <optional>

#include "acquisition/capture/dso_core.h"
#include "core/state/run_codes.h"
#include "framework/tasks/sys_mutex_wait.h"
#include "measure/engine/measure_bank.h"
#include "measure/engine/measure_runs.h"
#include "measure/engine/measure_two_source.h"
#include "measure/page/measure_page.h"
#include "measure/scpi/measure_scpi_binding.h"
#include "platform/clock.h"

// The first index is the input channel, matching mask bits 0 and 1. Static storage keeps these
// 14000 bytes, and the 2800 of the traces, off the task's stack.
uint8_t MeasureQuerySamples[2][7000];
uint8_t MeasureQueryTraces[2][1400];

namespace {

constexpr int64_t kDirectWaitMs = 50;
// Beyond this the trace gives no age, only the time-out flag.
constexpr int64_t kLongestTracedAgeMs = 1999;
// The two channels that have fetch buffers; FetchInto strips other source bits with it.
constexpr uint32_t kInputChannels = 0x3;

// Single and pair runs pass their source bits through, math included; slots 0 and 1 give 1 | 2 =
// 3. A kAll run keeps input channels alone, so its mask can be 0.
uint32_t ChannelMask(const QuerySpec& spec)
{
    const uint32_t first = 1u << Slot(spec.first);
    switch (spec.kind) {
    case QueryRunKind::kSingle:
        return first;
    case QueryRunKind::kPair:
        return first | 1u << Slot(spec.second);
    case QueryRunKind::kAll:
        break;
    }
    uint32_t mask = IsInputChannel(spec.first) ? first : 0u;
    if (spec.secondOn && IsInputChannel(spec.second))
        mask |= 1u << Slot(spec.second);
    return mask;
}

// What the run leaves in the first source's query bank.
QueryBankContent FirstBankContent(const QuerySpec& spec)
{
    if (spec.kind == QueryRunKind::kPair)
        return QueryBankContent::Pair(spec.item, spec.second);
    if (spec.kind == QueryRunKind::kAll && spec.secondOn)
        return QueryBankContent::AllPairs(spec.second);
    return QueryBankContent::Singles();
}

// Whether the run writes the second source's query bank too.
bool WritesSecondBank(const QuerySpec& spec)
{
    // A source paired with itself has one bank, already handled as the first. A kAll run measures
    // its slave outside query mode and publishes the first source alone, so it does not count
    // here.
    return spec.kind == QueryRunKind::kPair && spec.second != spec.first;
}

// Query mode is switched off again before each return, because the page shares this engine. The
// kAll case relies on finding it off.
void RunEngine(MeasureEngine& engine, const QuerySpec& spec)
{
    switch (spec.kind) {
    case QueryRunKind::kSingle:
        SetQueryRun(engine, true);
        MeasureChannel(engine, spec.first);
        SetQueryRun(engine, false);
        return;
    case QueryRunKind::kPair: {
        // On the direct path this one item measures into the display bank and publishes it.
        const bool publish = spec.direct && spec.item == item::kFrlf;
        SetQueryRun(engine, !publish);
        MeasureChannel(engine, spec.first);
        MeasureChannel(engine, spec.second);
        MeasureTwoSourceItem(engine, spec.first, spec.second, spec.item);
        SetQueryRun(engine, false);
        if (publish)
            PublishMeasureChannel(engine, spec.first);
        return;
    }
    case QueryRunKind::kAll:
        MeasureChannel(engine, spec.first);
        if (spec.secondOn) {
            MeasureChannel(engine, spec.second);
            MeasureTwoSource(engine, spec.first, spec.second);
        }
        // Publishing comes last so that the two-source results reach the master's query bank too.
        PublishMeasureChannel(engine, spec.first);
        return;
    }
}

void RunDirect(MeasureScpiBinding& binding, const QuerySpec& spec, uint32_t mask)
{
    TaskForMeasure& page = binding.Page();
    // Cleared first, so that a result of an earlier query can't pass for one of this run.
    ClearQueryBank(page.Engine(), spec.first);
    if (spec.trace)
        std::printf("WaveBits = %u\n", mask);
    // With mask 0 nothing is posted, and the run measures what is already held.
    if (mask != 0) {
        SampleRequest request{};
        request.Flags = request_flag::kPostMask;
        request.Mask = static_cast<uint16_t>(mask);
        page.Services().core.Request(&request);
        page.Services().core.SetQueryFetchMask(mask);
    }
    // Handlers hold _SysMutex; giving it up here lets the main loop do the fetch meanwhile.
    WaitWithoutSysMutex(page.Services().clock, kDirectWaitMs);
    RunEngine(page.Engine(), spec);
    binding.Cache().Drop(spec.first);
    if (WritesSecondBank(spec))
        binding.Cache().Drop(spec.second);
}

// N comes from the buffer's type, so the length in the request can't disagree with it: 7000 for
// samples, 1400 for traces. A channel outside the mask keeps a zeroed buffer and length.
template <size_t N>
void FetchInto(DsoCore& core, uint16_t flags, uint32_t mask, uint8_t (&buffers)[2][N])
{
    SampleRequest request{};
    request.Flags = flags;
    request.Mask = static_cast<uint16_t>(mask & kInputChannels);
    if ((mask & 1u) != 0) {
        request.Buf1 = buffers[0];
        request.Len1 = N;
    }
    if ((mask & 2u) != 0) {
        request.Buf2 = buffers[1];
        request.Len2 = N;
    }
    // A time-out leaves the engine with the samples the core holds.
    core.Request(&request);
}

void RunTimed(MeasureScpiBinding& binding, const QuerySpec& spec, uint32_t mask)
{
    TaskForMeasure& page = binding.Page();
    Clock& clock = page.Services().clock;
    // One clock reading serves both the age and the freshness test, so the two traced lines agree.
    const int64_t now = clock.NowMs();
    const std::optional<int64_t> age = binding.Cache().Age(spec.first, now);
    const QueryBankContent reads = FirstBankContent(spec);
    const bool fresh = binding.Cache().Fresh(spec.first, reads, now);
    if (spec.trace) {
        if (age && *age >= 0 && *age <= kLongestTracedAgeMs)
            std::printf("Time_ms = %d\n", static_cast<int>(*age));
        std::printf("TimeOutFlag = %d\n", fresh ? 0 : 1);
    }
    if (fresh)
        return;
    DsoCore& core = page.Services().core;
    // This must stay behind the freshness test: clearing earlier would wipe the results a fresh
    // bank is about to answer with.
    ClearQueryBank(page.Engine(), spec.first);
    FetchInto(core, request_flag::kReadWaves, mask, MeasureQuerySamples);
    FetchInto(core, request_flag::kReadWaves | request_flag::kProcessedTrace, mask, MeasureQueryTraces);
    RunEngine(page.Engine(), spec);
    // Read again, so the age counts from the end of the measuring and not from before the fetch.
    const int64_t done = clock.NowMs();
    binding.Cache().Record(spec.first, reads, done);
    // The two-source item is kept with the first source, so the second bank is recorded as holding
    // single-source items.
    if (WritesSecondBank(spec))
        binding.Cache().Record(spec.second, QueryBankContent::Singles(), done);
}

}  // namespace

bool TakesDirectPath(bool anyMath, int16_t runStatus)
{
    return anyMath || runStatus == run_status::kStop || runStatus == run_status::kScan;
}

void UpdateQueryResults(MeasureScpiBinding& binding, const QuerySpec& spec)
{
    const uint32_t mask = ChannelMask(spec);
    if (spec.direct)
        RunDirect(binding, spec, mask);
    else
        RunTimed(binding, spec, mask);
}
