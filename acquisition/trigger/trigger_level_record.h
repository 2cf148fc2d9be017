#pragma once
// One trigger source's two levels inside the run-information record: 80 bytes at 20592 +
// 80 x source, saved with the settings block. Level 1 is the level of the single-level
// types, level 0 the second level of slope, runt, window and delay.

#include <array>
#include <span>

#include "acquisition/capture/record_view.h"
#include "core/state/sys_run_info_layout.h"

namespace trigger_level_record {

struct LevelFields {
    LeField<int32_t> code;      // as given, not limited
    LeField<int16_t> screen;    // comparator code 0..255
    LeField<int32_t> adjusted;  // corrected for an inverted channel
    LeField<float> volts;
    ScaledValueField voltsScaled;
    LeField<int32_t> excess;    // knob steps beyond the limit
};

inline constexpr std::array<LevelFields, 2> kLevels{{
    {{0}, {4}, {8}, {12}, {16}, {32}},
    {{36}, {40}, {44}, {48}, {56}, {72}},
}};

inline constexpr std::array kAll{
    kLevels[0].code.Extent(),     kLevels[0].screen.Extent(), kLevels[0].adjusted.Extent(),
    kLevels[0].volts.Extent(),    kLevels[0].voltsScaled.Extent(), kLevels[0].excess.Extent(),
    kLevels[1].code.Extent(),     kLevels[1].screen.Extent(), kLevels[1].adjusted.Extent(),
    kLevels[1].volts.Extent(),    kLevels[1].voltsScaled.Extent(), kLevels[1].excess.Extent()};
static_assert(IsOrderedLayout(kAll, kTrigLevelRecordSize));
static_assert(kLevels[1].excess.offset + 4 == 76);  // 76..79 reserved

}  // namespace trigger_level_record

class TriggerLevelRecord : public RecordView {
public:
    TriggerLevelRecord(_SysRunInfo& info, size_t source)
        : RecordView(std::span(info.bytes).subspan(TrigLevelRecordOffset(source), kTrigLevelRecordSize))
    {
    }
};
