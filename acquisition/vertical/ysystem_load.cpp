// Binding the vertical system and loading both channels from the parameter store.

#include <algorithm>
#include <cstdio>

#include "acquisition/trigger/trigger_level_keeper.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/store/param_store.h"

namespace vr = vertical_record;

namespace {

// Stored values outside the tables load as 1 V/div and probe x1.
int LoadedIndex(int stored) { return stored >= 0 && stored < static_cast<int>(kVoltsPerDiv.size()) ? stored : kOneVoltIndex; }
int LoadedProbe(int stored) { return stored >= 0 && stored <= kCustomProbeCode ? stored : kUnityProbeCode; }

}  // namespace

void Ysystem::LoadChannel(int ch)
{
    ParamStore* params = res_.params;
    const auto slot = static_cast<size_t>(ch);
    VerticalSourceRecord record = Record(ch);
    const int index = LoadedIndex(params ? params->GetU8(static_cast<uint16_t>(vertical_param::kFirstScaleIndex + ch)) : 0);
    const auto position = static_cast<int32_t>(params ? params->GetI16(vertical_param::kPosition[slot]) : 0);
    const auto probe = static_cast<int16_t>(LoadedProbe(params ? params->GetU8(vertical_param::kProbe[slot]) : 0));
    const float nominal = VoltsPerDivAt(index);
    const float ratio = probe == kCustomProbeCode ? 1.0f : kProbeRatios[static_cast<size_t>(probe)];
    {
        SemLockGuard guard(lock_);
        record.Set(vr::kCoupling, int16_t{0});
        record.Set(vr::kUnit, int16_t{0});
        record.Set(vr::kInvertWord, uint16_t{0});
        record.Set(vr::kInvertSetting, int16_t{0});
        record.Set(vr::kBandwidthLimit, int16_t{0});
        record.Set(vr::kIndex, static_cast<int16_t>(index));
        record.Set(vr::kAcqIndex, static_cast<int16_t>(index));
        record.Set(vr::kAcqPosition, int32_t{kCentrePosition});
        record.Set(vr::kNominalScale, nominal);
        record.Set(vr::kPosition, position);
        record.Set(vr::kPrevProbe, probe);
        record.Set(vr::kProbe, probe);
        record.Set(vr::kRatio, ratio);
        record.Set(vr::kRatioCopy, ratio);
        record.Set(vr::kRealScale, nominal * ratio);
        record.Set(vr::kAcqRealScale, nominal * ratio);
        record.Set(vr::kCustomRatio, 1.0f);
        record.Set(vr::kVernier, int16_t{0});
        record.Set(vr::kIndexCopyA, static_cast<int16_t>(index));
        record.Set(vr::kIndexCopyB, static_cast<int16_t>(index));
        record.Set(vr::kFineScale, nominal);
        record.Set(vr::kFineScaleCopy, nominal);
        record.Set(vr::kSpareValue, 0.0f);
        record.Set(vr::kReservedDouble, 0.0);
    }
    RefreshRealScaled(ch);
    // The stored levels are codes; the scale step below keeps volts, so they need theirs first.
    if (res_.trigger)
        res_.trigger->UpdateLevelVolts(ch);
    StepChScale(ch, 0);

    const std::span<uint8_t> label = record.Label();
    std::fill(label.begin(), label.end(), uint8_t{0});
    for (size_t i = 0; params && i < label.size(); ++i) {
        const uint8_t character = params->GetU8(static_cast<uint16_t>(vertical_param::kFirstLabelChar[slot] + i));
        // 0xFF is an erased cell: a blank store holds no label.
        if (character == 0 || character == 0xFF)
            break;
        label[i] = character;
    }
}

void Ysystem::LoadYsystem(std::span<uint8_t> cali, const AcquisitionResources* resources, _SysRunInfo* runInfo)
{
    if (cali.empty()) {
        std::printf("LoadYsystem CaliDataForCh Error! ");
        return;
    }
    cali_ = CaliRows(cali);
    if (!resources) {
        std::printf("LoadYsystem _SysResource Error! ");
        return;
    }
    res_ = *resources;
    if (!runInfo) {
        std::printf("LoadYsystem _SysRunInfo Error! ");
        return;
    }
    info_ = runInfo;

    // The selected source (parameter 94) is restored by the start-up sequence afterwards.
    const uint16_t onMask = res_.params ? res_.params->GetU8(vertical_param::kOnMask) : 0;
    if (res_.state) {
        res_.state->SetActiveCh(0);
        res_.state->SetSourceOnMask(onMask);
    }
    Record(0).Set(vr::kOn, static_cast<int16_t>(onMask & 1));
    LoadChannel(0);
    Record(1).Set(vr::kOn, static_cast<int16_t>((onMask >> 1) & 1));
    if (res_.state)
        res_.state->SetActiveCh(1);
    LoadChannel(1);
    Record(source_id::kMath).Set(vr::kRatio, 1.0f);
}
