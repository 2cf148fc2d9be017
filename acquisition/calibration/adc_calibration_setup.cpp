/*
 * Puts channels, time base, acquisition, trigger and ADC into a known state for a calibration by
 * calling the services it is handed, and keeps no state of its own. SetUpChannel finishes through
 * SetChannelScale, and SetAcquisition sends its menu changes through SetPageItem, so one call
 * changes both the state and the acquire page. SetEdgeTrigger ends by applying what it set, while
 * the channel scale still has to be programmed by the caller.
 */
#include "acquisition/calibration/adc_calibration_setup.h"

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/fpga/adc_chip_registers.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/keo_draw.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"

namespace adc_cali {

namespace {

constexpr int32_t kItemEventKind = 3;
constexpr uint16_t kAcquireModeItem = 0;
constexpr uint16_t kAcquireDepthItem = 2;

constexpr uint16_t kConstantPattern = 4;
constexpr uint16_t kMidCodeValue = 0x807F;

constexpr int kLineWidth = 350;
constexpr int kLineHeight = 32;
constexpr int kShownLayer = 1;

}  // namespace

void SetChannelScale(const AcquisitionServices& s, int ch, int scaleIndex, int position)
{
    s.vertical.SetChScaleIndex(ch, scaleIndex);
    s.vertical.SetChAcqScaleIndex(ch, scaleIndex);
    s.vertical.SetChPos(ch, position);
}

void SetUpChannel(const AcquisitionServices& s, int ch, int coupling, int scaleIndex, int position)
{
    s.vertical.SetChBwLimit(ch, 0);
    s.vertical.SetChCoupling(ch, coupling);
    s.vertical.SetChInvert(ch, 0);
    SetChannelScale(s, ch, scaleIndex, position);
}

void SetUpTimebase(const AcquisitionServices& s, int index)
{
    s.horizontal.SetTimebaseIndex(kRecord0, index);
    s.horizontal.SetAcqTimebaseIndex(kRecord0, index);
    s.horizontal.SetTrigPos(kRecord0, horizontal_field::kCentreSample);
    s.horizontal.SetCenterRefPos(kRecord0, horizontal_field::kCentreSample);
}

void SetPageItem(const AcquisitionServices& s, int32_t page, uint16_t item, uint64_t value)
{
    SendPageEvent(s.tasks, page, kItemEventKind, item, value);
}

void SetAcquisition(const AcquisitionServices& s, int mode, int depthCode)
{
    s.state.SetAcqMode(mode);
    s.state.SetMemDepth(depthCode);
    SetPageItem(s, task_id::kAcquire, kAcquireModeItem, static_cast<uint64_t>(mode));
    SetPageItem(s, task_id::kAcquire, kAcquireDepthItem, static_cast<uint64_t>(depthCode));
}

void ClearTriggerLevels(const AcquisitionServices& s, int source)
{
    for (int level = 0; level < 2; ++level)
        s.trigger.SetLevel(source, level, 0);
}

void SetEdgeTrigger(const AcquisitionServices& s, int source)
{
    s.trigger.SetType(kEdgeTrigger);
    s.trigger.SetSource(source);
    s.trigger.SetSweep(kSweepAuto);
    // Type, source, sweep and both levels are set before Apply, so one call programs them
    // together; the step of 0 afterwards leaves the level where it is.
    ClearTriggerLevels(s, source);
    s.trigger.Apply();
    s.trigger.StepLevel(0);
}

void SetAdcTestPattern(const AcquisitionServices& s, bool on)
{
    // Turning the pattern off writes 0 here and leaves the value register as it was; turning it on
    // selects the pattern first and then writes the code both chips give.
    s.sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kTestPattern, on ? kConstantPattern : 0);
    if (on)
        s.sequences.WriteAdcRegChecked(kAdcBothChips, adc_chip_reg::kTestValue, kMidCodeValue);
}

void ShowLine(const AcquisitionServices& s, int row, int column, const char* text, uint32_t colour)
{
    s.drawer.DrawText(row, column, text, colour, kShownLayer);
    // Only this area is flushed: with column 100, text that runs past column 449 lies outside it.
    s.drawer.FlushRect(row, column, kLineWidth, kLineHeight);
}

}  // namespace adc_cali
