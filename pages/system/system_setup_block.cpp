/*
 * Saves the instrument's run record as a tagged settings block and loads such a block back.
 * SaveLoadSetup handles both directions: a save wraps a snapshot of the record, while a load finds
 * the payload, validates it, copies it over the live record and reapplies it through the
 * horizontal, trigger and vertical systems. Validation finishes before the first write, so a
 * refused block leaves the live record as it was. The index checks are tables of offsets and
 * limits read against the raw image, and the per-source tables are repeated at the base of each
 * source's record.
 */
#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string_view>

#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/trigger/trigger_level_record.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_record.h"
#include "acquisition/vertical/ysystem.h"
#include "core/panel/front_panel.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/tasks/settings_block.h"
#include "pages/system/system_codes.h"
#include "pages/system/system_page.h"

namespace {

namespace sf = state_field;
namespace vr = vertical_record;
namespace hf = horizontal_field;

// Save writes under this tag and load searches for it, so the two must stay the same.
constexpr std::string_view kTagName = "SYSTEM";

// A stored value that the instrument uses to address a table, with its allowed range.
struct IndexRange {
    // Counted from the base given to InRange: 0 for the state fields, the start of a source's
    // record for the others.
    size_t offset;
    int16_t min;
    int16_t max;
};

// These limits are inclusive: 38 admits the 39 indexes 0 to 38. A limit has to follow its table
// when the table changes length.
constexpr int16_t kLastVoltsDivIndex = 38;
constexpr int16_t kLastProbeCode = 8;
constexpr int16_t kLastTimebaseIndex = 41;
constexpr int16_t kLastDepthCode = 6;
constexpr int16_t kLastTrigType = 16;
constexpr int16_t kLastSource = static_cast<int16_t>(kSourceCount - 1);
// IsLoadable accepts this value apart from the 0 to kLastSource range.
constexpr int16_t kNoSelectedSource = -1;  // 0xFFFF

constexpr std::array kStateRanges{
    IndexRange{sf::kRunStatus.At(0).offset, 0, run_status::kLast},
    IndexRange{sf::kRunStatus.At(1).offset, 0, run_status::kLast},
    IndexRange{sf::kMemDepthCode.offset, 0, kLastDepthCode},
    IndexRange{sf::kTrigType.offset, 0, kLastTrigType},
    IndexRange{sf::kTrigSourceCode.offset, 0, trigger_source::kLast},
    IndexRange{sf::kTrigSweep.offset, 0, kSweepSingle},
};
// The acquired index is held to the same limit as the present one, because both address the
// volts/div table.
constexpr std::array kVerticalRanges{
    IndexRange{vr::kIndex.offset, 0, kLastVoltsDivIndex},
    IndexRange{vr::kAcqIndex.offset, 0, kLastVoltsDivIndex},
    IndexRange{vr::kProbe.offset, 0, kLastProbeCode},
    IndexRange{vr::kPrevProbe.offset, 0, kLastProbeCode},
};
constexpr std::array kHorizontalRanges{
    IndexRange{hf::kTimebaseIndex.offset, 0, kLastTimebaseIndex},
    IndexRange{hf::kAcqTimebaseIndex.offset, 0, kLastTimebaseIndex},
    IndexRange{hf::kWindowTimebaseIndex.offset, 0, kLastTimebaseIndex},
};

// The word is read as signed, so a stored 0xFFFF becomes -1 and fails a minimum of 0. The base
// plus the offset must lie inside the image.
bool InRange(std::span<const uint8_t> image, size_t base, const IndexRange& range)
{
    const auto value = LoadLe<int16_t>(image, base + range.offset);
    return value >= range.min && value <= range.max;
}

template <size_t N>
bool AllInRange(std::span<const uint8_t> image, size_t base, const std::array<IndexRange, N>& ranges)
{
    for (const IndexRange& range : ranges)
        if (!InRange(image, base, range))
            return false;
    return true;
}

// Beyond these a stored value is no setting the instrument made; converting it overflows.
constexpr double kMostHorizOffsetSeconds = 1e4;
// 65536, applied to the magnitude, so codes from -65536 to 65536 pass.
constexpr int32_t kMostLevelCode = 1 << 16;
constexpr std::array kHorizOffsets{hf::kHorizOffset, hf::kAltHorizOffset};

// The bound holds for both signs; NaN and the infinities fail.
bool IsFiniteWithin(double value, double most) { return std::isfinite(value) && std::abs(value) <= most; }

bool LevelsLoadable(std::span<const uint8_t> image)
{
    namespace tl = trigger_level_record;
    for (size_t source = 0; source < kTrigLevelRecordCount; ++source) {
        const size_t base = TrigLevelRecordOffset(source);
        for (const tl::LevelFields& level : tl::kLevels) {
            // The code is widened to 64 bits before taking the magnitude, because the magnitude of
            // -2147483648 does not fit in 32 bits.
            for (const LeField<int32_t>& code : {level.code, level.adjusted, level.excess})
                if (std::abs(static_cast<int64_t>(LoadLe<int32_t>(image, base + code.offset))) > kMostLevelCode)
                    return false;
            if (!std::isfinite(LoadLe<float>(image, base + level.volts.offset)))
                return false;
        }
    }
    // These level voltages are doubles outside the per-source records, and they need only be
    // finite.
    for (size_t index = 0; index < sf::kTrigLevelVolts.count; ++index)
        if (!std::isfinite(LoadLe<double>(image, sf::kTrigLevelVolts.At(index).offset)))
            return false;
    return true;
}

// Every stored value that addresses a table lies inside it, and the offsets and levels are
// numbers the instrument could have set: a block from a client or a file is refused whole
// otherwise.
bool IsLoadable(std::span<const uint8_t> image)
{
    if (!LevelsLoadable(image))
        return false;
    if (!AllInRange(image, 0, kStateRanges))
        return false;
    // No selection is a legal state, so -1 passes; any other negative value or one above
    // kLastSource refuses the block.
    const auto selected = LoadLe<int16_t>(image, sf::kActiveCh.offset);
    if (selected != kNoSelectedSource && (selected < 0 || selected > kLastSource))
        return false;
    for (size_t source = 0; source < kSourceCount; ++source) {
        if (!AllInRange(image, VerticalRecordOffset(source), kVerticalRanges) ||
            !AllInRange(image, HorizontalRecordOffset(source), kHorizontalRanges))
            return false;
        for (const LeField<double>& offset : kHorizOffsets)
            if (!IsFiniteWithin(LoadLe<double>(image, HorizontalRecordOffset(source) + offset.offset),
                                kMostHorizOffsetSeconds))
                return false;
        if (!std::isfinite(LoadLe<float>(image, VerticalRecordOffset(source) + vr::kOffsetVolts.offset)))
            return false;
    }
    return true;
}

// The image over the record; the words the frame interrupt writes are stored atomically.
void CopyIntoRunInfo(std::span<const uint8_t> image, _SysRunInfo& info)
{
    // Image and record share one layout, so each range is copied to its own offset. The ranges
    // leave out the two settled words, which a plain memcpy could tear against the interrupt.
    for (const ByteRange& range : RangesAroundSettledWords(kRunInfoSize))
        std::memcpy(info.bytes.data() + range.offset, image.data() + range.offset, range.length);
    // Relaxed order keeps each word whole but sets no order between the two words or with the
    // bytes copied above.
    SettledFlagWord(info).store(LoadLe<int16_t>(image, sf::kSettledFlag.offset), std::memory_order_relaxed);
    SettledCountWord(info).store(LoadLe<uint32_t>(image, sf::kSettledCount.offset), std::memory_order_relaxed);
}

}  // namespace

// An empty buffer or a refused image sets the status to -1. A mode that is neither save nor load
// returns with the transfer untouched.
void TaskForSystem::SaveLoadSetup(TaskMessage* msg)
{
    if (msg == nullptr)
        return;
    SetupTransfer& transfer = msg->transfer;
    if (transfer.buffer.empty()) {
        transfer.status = -1;
        return;
    }
    SysRunState& state = services_.state;
    if (transfer.mode == kSetupSave) {
        // The block is built from this local copy rather than from the live record, which the
        // frame interrupt can write meanwhile.
        std::array<uint8_t, kRunInfoSize> image{};
        SnapshotRunInfo(services_.runInfo, image);
        WriteSettingsBlock(transfer, kTagName, image);
        return;
    }
    if (transfer.mode != kSetupLoad)
        return;

    // When no payload is found, the status stays as FindSettingsPayload left it.
    const std::optional<std::span<const uint8_t>> image = FindSettingsPayload(transfer, kTagName, kRunInfoSize);
    if (!image)
        return;
    if (!IsLoadable(*image)) {
        transfer.status = -1;
        return;
    }
    // Disk presence describes the machine now, not the saved setup. It has to be read before the
    // copy overwrites it and put back afterwards.
    const int16_t uDiskPresent = state.GetUDiskPresent();
    CopyIntoRunInfo(*image, services_.runInfo);
    state.SetUDiskPresent(uDiskPresent);

    // Read after the copy, so this is the loaded run status. A stopped setup takes the second
    // branch even with a single sweep; a running one with another sweep posts no key.
    const bool stopped = state.GetRunStatus(0) == run_status::kStop;
    if (state.GetTrigSweep() == kSweepSingle && !stopped) {
        services_.panel.PostKeyEvent(system_key::kSingle, 0);
    } else if (stopped) {
        // The next pass starts and stops again, so the hardware takes the loaded settings.
        state.SetRunStatus(0, run_status::kAuto);
        services_.panel.PostKeyEvent(system_key::kRunStop, 0);
    }
    ReapplyAfterSetupLoad();
}

// The copy only changes the record. These calls pass steps of 0, so the loaded settings are
// applied without being moved, and they must run after CopyIntoRunInfo.
void TaskForSystem::ReapplyAfterSetupLoad()
{
    services_.horizontal.StepTimebase(0, 0);
    services_.horizontal.ApplyWindowTimebase(0, 0);
    services_.trigger.StepLevel(0);
    // Bit ch switches channel ch: a mask of 2 turns channel 0 off and channel 1 on. The loop
    // covers only the input channels, so bits above them are not used here.
    const uint16_t onMask = services_.state.GetSourceOnMask();
    for (int ch = 0; ch < kInputChannels; ++ch) {
        services_.vertical.SetChOnOff(ch, (onMask >> ch) & 1);
        services_.vertical.StepChScale(ch, 0);
    }
}
