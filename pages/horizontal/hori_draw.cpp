// The Horizontal page's overlay: the status overlay, the ADC phase-match results, the
// guidance blink and the holdoff number keyboard.

#include <cstdio>

#include "core/state/sys_run_info.h"
#include "framework/draw/keo_draw.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"
#include "pages/horizontal/hori_status_lines.h"
#include "platform/clock.h"

namespace {

namespace act = hori_activity;
namespace item = hori_item;

constexpr int kStatusFont = 3;
constexpr int kResultFont = 14;
constexpr int32_t kCaliErrorPrompt = 121;
constexpr uint32_t kLight = 0xE6E6E6;
constexpr uint32_t kRed = 0xC70000;
constexpr uint32_t kGreen = 0x01F801;
// Flag i goes to row i / 8, so these two entries hold 16 flags; a longer result array needs
// another row here.
constexpr int kFlagRows[] = {240, 260};
constexpr int kFlagColumn = 300;
constexpr int kFlagSpacing = 15;
constexpr size_t kFlagsPerRow = 8;
constexpr int kPhaseRow = 290;
constexpr int kPhaseColumn = 200;
constexpr int kFlyLineRow = 310;
constexpr int kFlyLineColumn = 300;
constexpr size_t kLineBytes = 128;

constexpr uint32_t kGuidancePictureA = 22;
constexpr uint32_t kGuidancePictureB = 23;
constexpr int kBlinkRow = 2;
constexpr int kBlinkColumn = 4;
constexpr int64_t kBlinkMs = 400;  // switches once more than 400,999 us have passed
constexpr int kComposedLayer = 1;

}  // namespace

// The switch goes by elapsed time and not by the number of frames, while the picture itself is
// drawn on each call, switched or not.
void TaskForHori::DrawGuidanceBlink()
{
    const int64_t now = services_.clock.NowMs();
    // After a switch at 1000 ms, a frame at 1400 ms still shows the same picture and one at 1401
    // ms shows the other. The new mark is the current time, so a long gap causes one switch and
    // not several.
    if (now - lastBlinkMs_ > kBlinkMs) {
        blinkSecond_ = !blinkSecond_;
        lastBlinkMs_ = now;
    }
    services_.drawer.DrawPicture(kBlinkRow, kBlinkColumn, blinkSecond_ ? kGuidancePictureB : kGuidancePictureA,
                                 kComposedLayer);
}

// The inputs are read once, before any drawing; each finished line brings its own row, column and
// colour.
void TaskForHori::DrawStatusOverlay()
{
    keo_draw& drawer = services_.drawer;
    drawer.SelectFont(kStatusFont);
    const StatusInputs inputs = ReadStatusInputs(services_.bus, services_.core);
    const StatusLines lines = FormatStatusLines(inputs, services_.runInfo.bytes);
    for (const StatusLine& line : lines)
        drawer.DrawText(line.row, line.column, line.text.c_str(), line.colour, kComposedLayer);
}

void TaskForHori::DrawPhaseResults()
{
    keo_draw& drawer = services_.drawer;
    const PhaseMatchResult& r = phaseResult_;
    drawer.SelectFont(kResultFont);
    char text[kLineBytes];
    for (size_t i = 0; i < r.passed.size(); ++i) {
        std::snprintf(text, sizeof text, "%d", r.passed[i]);
        // Flag 10 lands at 300 + 15 * 2 = 330, in the row at 260.
        const int column = kFlagColumn + kFlagSpacing * static_cast<int>(i % kFlagsPerRow);
        drawer.DrawText(kFlagRows[i / kFlagsPerRow], column, text, r.passed[i] != 0 ? kLight : kRed, kComposedLayer);
    }
    // The phases are printed for the value 1 alone; any other value gives the warning.
    if (r.match == 1) {
        std::snprintf(text, sizeof text, "ADCInitPhase : %d  ADC1 Phase : %d     ADC2 Phase  : %d ", r.initialPhase,
                      r.adcPhases[0], r.adcPhases[1]);
        drawer.DrawText(kPhaseRow, kPhaseColumn, text, kLight, kComposedLayer);
    } else {
        drawer.DrawText(kPhaseRow, kPhaseColumn, "Warning! ADC Phase Match Fail .", kRed, kComposedLayer);
    }
    if (r.flyLine == 1)
        drawer.DrawText(kFlyLineRow, kFlyLineColumn, "ADC Centered Flyline Test Pass. ", kLight, kComposedLayer);
    else
        drawer.DrawText(kFlyLineRow, kFlyLineColumn, "Warning: ADC Centered Flyline Test Fail! ", kGreen,
                        kComposedLayer);
}

// The time base message switch comes first and replaces the rest: while it is on, the calibration
// prompt, the phase results, the blink timer and the keyboard are not served. The other parts can
// appear together in one frame.
void TaskForHori::DrawOverlay()
{
    if (ItemValue(item::kTimeBaseMsg) == 1) {
        DrawStatusOverlay();
        return;
    }
    if (caliError_ != 0)
        services_.prompts.Show(kCaliErrorPrompt);
    if (phaseResult_.present != 0)
        DrawPhaseResults();
    if ((activity_ & act::kGuidance) != 0)
        DrawGuidanceBlink();
    // Returning here leaves the popup flag as it is for as long as the keyboard is up.
    if ((activity_ & act::kHoldoffKeyboard) != 0) {
        services_.drawer.DrawNumberInput(holdoffKeyboard_);
        return;
    }
    if (services_.tasks.GetCurTaskId() == task_id::kHorizontal)
        services_.drawer.ClearPopupFlag();
}
