#pragma once
// The two result banks and the one rule by which every result is written: runs with the
// query flag set write the query bank, the others the display bank, and while a statistics
// slot is named by the redirect index its record takes the result instead.

#include <span>

#include "measure/engine/measure_engine.h"

// The bank that runs write now (the redirect aside).
std::span<MeasureSlot, item::kCount> BankInUse(MeasureEngine& engine, ChannelIndex ch);
const MeasureSlot& SlotInUse(const MeasureEngine& engine, ChannelIndex ch, int id);
bool ValidInUse(const MeasureEngine& engine, ChannelIndex ch, int id);

// State 1, the value (+0.0 for a zero) and its split, by the item's unit family.
void WriteItem(MeasureEngine& engine, ChannelIndex ch, int id, float value);
// State -1; channels above 3 and items above 35 are ignored.
void InvalidateMeasureItem(MeasureEngine& engine, ChannelIndex ch, int id);

// 0, or -1 for a channel above 3.
int ResetMeasureChannel(MeasureEngine& engine, ChannelIndex ch);
int ClearQueryBank(MeasureEngine& engine, ChannelIndex ch);
void PublishMeasureChannel(MeasureEngine& engine, ChannelIndex ch);
void SetQueryRun(MeasureEngine& engine, bool on);
bool IsQueryRun(const MeasureEngine& engine);

// 0 with the query bank's value (and "*currValue = %lf" on the console); -1 for a channel
// above 3, an item outside 0..35 or an invalid slot.
int GetMeasureValue(const MeasureEngine& engine, ChannelIndex ch, int id, float* out);
// 0 with the bank in use's split value; -1 as GetMeasureValue.
int GetMeasureScaled(const MeasureEngine& engine, ChannelIndex ch, int id, ScaledValue* out);
