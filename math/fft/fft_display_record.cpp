/*
 * Looks up a level's value or unit text by index; an index outside the levels gives an empty
 * string instead of an array access.
 */
#include "math/fft/fft_display_record.h"

#include <cstddef>

namespace {

bool IsLevel(int index) { return index >= 0 && index < FftDisplayRecordProvider::kLevelCount; }

}  // namespace

std::string FftDisplayRecord::LevelValueText(int index) const
{
    return IsLevel(index) ? levelValues[static_cast<size_t>(index)] : std::string();
}

std::string FftDisplayRecord::LevelUnitText(int index) const
{
    return IsLevel(index) ? levelUnits[static_cast<size_t>(index)] : std::string();
}
