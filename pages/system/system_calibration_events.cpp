// Slot 7's calibration requests: the 50 mV gain calibration of a channel (code 166) and the
// ADC clock-phase matching (code 167), and the amplitude the gain calibration measures.

#include "acquisition/calibration/adc_calibration.h"
#include "acquisition/calibration/adc_calibration_setup.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/system/system_page.h"

namespace {

constexpr int kGainTextRow = 330;
constexpr int kGainTextColumn = 280;
constexpr uint32_t kGainTextColour = 0x1F801;
constexpr int32_t kMeasureEventKind = 5;
constexpr uint32_t kNoAnswer = 0xFFFFFFFF;

}  // namespace

// The channel comes in the event's value, as every value of a SYSTEM event does.
void TaskForSystem::RunGainCalibrationEvent(const TaskEvent& ev)
{
    if (ev.eventValue > 1)
        return;
    const int ch = static_cast<int>(ev.eventValue);
    adc_cali::ShowLine(services_, kGainTextRow, kGainTextColumn, "Channel 50mV gain calibration .", kGainTextColour);
    if (CaliGain50mV(services_, *this, ch) != -1)
        services_.state.SaveCaliData(false);
}

// The reply's four words go to values[0..3]; its pass flags to eventValue, bit 8 x channel +
// phase set for a phase that passed.
void TaskForSystem::RunPhaseMatchEvent(TaskEvent* reply)
{
    AdcPhaseMatchReply result;
    AdcPhaseMatch(services_, *this, reply ? &result : nullptr);
    if (!reply)
        return;
    uint64_t passed = 0;
    for (size_t ch = 0; ch < result.flags.size(); ++ch)
        for (size_t phase = 0; phase < kAdcPhases; ++phase)
            if (result.flags[ch][phase] != 0)
                passed |= uint64_t{1} << (ch * kAdcPhases + phase);
    reply->eventValue = passed;
    for (size_t word = 0; word < result.words.size(); ++word)
        reply->values[word] = static_cast<uint16_t>(result.words[word]);
}

float TaskForSystem::MeasureAmplitude(int32_t ch)
{
    if (!IsChannel(ch))
        return 0.0f;
    // The Measure page answers with the channel in the reply; a page that does not leaves
    // the marker, and the amplitude is 0.
    TaskEvent request{};
    request.kind = kMeasureEventKind;
    request.eventCode = static_cast<uint16_t>(ch);
    request.reply.channel = kNoAnswer;
    services_.tasks.SendEvent(task_id::kMeasure, &request, 0);
    return request.reply.channel == static_cast<uint32_t>(ch) ? request.reply.ampl : 0.0f;
}
