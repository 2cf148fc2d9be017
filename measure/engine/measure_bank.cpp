/*
 * Picks a place for each measurement result and finds it again for the readers. A write first
 * looks for a statistics record and falls back to the bank that the query flag selects. SlotInUse
 * and the functions built on it follow the flag but not the redirect, so they do not see a
 * redirected result. The flag has to stay unchanged for a whole run, or the run's items end up
 * split over both banks.
 */
#include "measure/engine/measure_bank.h"

#include <algorithm>
#include <cstdio>

namespace {

MeasureStatRecord* RedirectTarget(MeasureEngine& engine)
{
    // kNoRedirect is 255, which lies outside the five slots, so it fails the range test like any
    // other bad index and the bank is written.
    const int16_t k = engine.statRedirect;
    if (k < 0 || static_cast<size_t>(k) >= kStatSlots)
        return nullptr;
    return &engine.stats[static_cast<size_t>(k)];
}

const std::array<MeasureSlot, item::kCount>& ReadBank(const MeasureEngine& engine, ChannelIndex ch)
{
    const MeasureChannelState& state = engine.Of(ch);
    return IsQueryRun(engine) ? state.queryBank : state.displayBank;
}

}  // namespace

std::span<MeasureSlot, item::kCount> BankInUse(MeasureEngine& engine, ChannelIndex ch)
{
    MeasureChannelState& state = engine.Of(ch);
    return IsQueryRun(engine) ? state.queryBank : state.displayBank;
}

const MeasureSlot& SlotInUse(const MeasureEngine& engine, ChannelIndex ch, int id)
{
    return ReadBank(engine, ch)[static_cast<size_t>(id)];
}

bool ValidInUse(const MeasureEngine& engine, ChannelIndex ch, int id) { return IsValid(SlotInUse(engine, ch, id)); }

void WriteItem(MeasureEngine& engine, ChannelIndex ch, int id, float value)
{
    if (!IsEngineChannel(ch) || !IsItem(id))
        return;
    const MeasureSlot slot = ValidSlot(FamilyOfItem(id), value);
    // The result becomes the record's current figure only. The average, extremes, deviation and
    // count stay as they were, and so does the item's slot in the bank.
    if (MeasureStatRecord* record = RedirectTarget(engine)) {
        record->state = slot.state;
        record->current = slot.value;
        record->scaled[0] = slot.scaled;
        return;
    }
    BankInUse(engine, ch)[static_cast<size_t>(id)] = slot;
}

void InvalidateMeasureItem(MeasureEngine& engine, ChannelIndex ch, int id)
{
    if (!IsEngineChannel(ch) || !IsItem(id))
        return;
    if (MeasureStatRecord* record = RedirectTarget(engine)) {
        record->state = kSlotInvalid;
        return;
    }
    // The old value and split stay in the slot, so a reader has to test the state before using
    // them.
    BankInUse(engine, ch)[static_cast<size_t>(id)].state = kSlotInvalid;
}

int ResetMeasureChannel(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    MeasureChannelState& state = engine.Of(ch);
    state.samples.fill(0);
    state.trace.fill(0);
    // Only the bank in use is cleared: the reset of a query run leaves the display results
    // standing.
    const std::span<MeasureSlot, item::kCount> bank = BankInUse(engine, ch);
    std::fill(bank.begin(), bank.end(), kClearedSlot);
    state.lists = EdgeLists{};
    state.crossings = CrossingRecord{};
    return 0;
}

int ClearQueryBank(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return -1;
    engine.Of(ch).queryBank.fill(kClearedSlot);
    return 0;
}

void PublishMeasureChannel(MeasureEngine& engine, ChannelIndex ch)
{
    if (!IsEngineChannel(ch))
        return;
    MeasureChannelState& state = engine.Of(ch);
    state.queryBank = state.displayBank;
}

void SetQueryRun(MeasureEngine& engine, bool on) { engine.queryRun.store(on ? 1 : 0, std::memory_order_seq_cst); }

bool IsQueryRun(const MeasureEngine& engine) { return engine.queryRun.load(std::memory_order_seq_cst) != 0; }

int GetMeasureValue(const MeasureEngine& engine, ChannelIndex ch, int id, float* out)
{
    if (!IsEngineChannel(ch) || !IsItem(id))
        return -1;
    // Reads the query bank whatever the flag says, so display results show up here only after
    // PublishMeasureChannel has copied them.
    const MeasureSlot& slot = engine.Of(ch).queryBank[static_cast<size_t>(id)];
    if (!IsValid(slot))
        return -1;
    if (out != nullptr)
        *out = slot.value;
    std::printf("*currValue = %lf\n", static_cast<double>(slot.value));
    return 0;
}

int GetMeasureScaled(const MeasureEngine& engine, ChannelIndex ch, int id, ScaledValue* out)
{
    if (!IsEngineChannel(ch) || !IsItem(id))
        return -1;
    const MeasureSlot& slot = SlotInUse(engine, ch, id);
    if (!IsValid(slot))
        return -1;
    if (out != nullptr)
        *out = slot.scaled;
    return 0;
}
