// The calibration rows self-calibration adjusts and the temperature offsets of the channels.

#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/fpga_sequences.h"
#include "platform/cali_data_layout.h"

namespace {

constexpr int kFirstCoarseFineRow = 3;
constexpr int kMaxDacBase = 4089;
constexpr int kDacBaseTooHigh = -2;

bool IsCaliRow(int ch, int index) { return (ch == 0 || ch == 1) && index >= kMinChannelIndex && index <= kMaxChannelIndex; }

}  // namespace

int Ysystem::GetChCoarseFine(int ch, int index, uint16_t* pair) const
{
    if (!IsCaliRow(ch, index) || !pair || !cali_.Bound())
        return -1;
    pair[0] = cali_.U16(ch, index, cali_row::kCoarseOffset);
    pair[1] = cali_.U16(ch, index, cali_row::kFineOffset);
    return 0;
}

// Every step's row takes the pair, whichever index was given.
int Ysystem::SetChCoarseFineAll(int ch, int index, const uint16_t* pair)
{
    if (!IsCaliRow(ch, index) || !pair || !cali_.Bound())
        return -1;
    for (int row = kFirstCoarseFineRow; row <= kMaxChannelIndex; ++row) {
        cali_.SetU16(ch, row, cali_row::kCoarseOffset, pair[0]);
        cali_.SetU16(ch, row, cali_row::kFineOffset, pair[1]);
    }
    return 0;
}

// Each step reaches the DAC at once, so a search can measure its result.
int Ysystem::StepCaliDacBase(int ch, int index, int delta)
{
    if (!IsCaliRow(ch, index) || !cali_.Bound())
        return -1;
    const auto base = static_cast<uint16_t>(cali_.U16(ch, index, cali_row::kOffsetCodes) + delta);
    if (base > kMaxDacBase)
        return kDacBaseTooHigh;
    cali_.SetU16(ch, index, cali_row::kOffsetCodes, base);
    if (res_.sequences)
        res_.sequences->WriteDac(ch, base);
    return base;
}

int Ysystem::SetCaliOffsetWords(int ch, int index, const uint16_t* words)
{
    if (!IsCaliRow(ch, index) || !words || !cali_.Bound())
        return -1;
    for (size_t i = 0; i < cali_row::kOffsetCodeCount; ++i)
        cali_.SetU16(ch, index, cali_row::kOffsetCodes + 2 * i, words[i]);
    MoveChPos(ch, 0);
    return 0;
}

int Ysystem::SetChTempAdj(int slot, int32_t value)
{
    if (slot < 0 || slot >= kTempSlots)
        return -1;
    tempAdj_[static_cast<size_t>(slot)] = value;
    return 0;
}

int Ysystem::GetChTempAdj(int slot) const
{
    if (slot < 0 || slot >= kTempSlots)
        return -1;
    return static_cast<int16_t>(tempAdj_[static_cast<size_t>(slot)]);
}
