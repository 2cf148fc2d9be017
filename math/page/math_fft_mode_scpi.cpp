// The FFT display mode and the waterfall slice over SCPI. A slice is chosen on a stopped
// waterfall: the command stops a running acquisition first.

#include "math/page/math_fft_mode_scpi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "math/fft/fft_waterfall.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"
#include "math/page/math_scpi_replies.h"

namespace {

namespace item = math_item;

// Maps four SCPI commands onto the page's Mode Sel and Slice Sel items. A setter checks the page
// and its parameter, writes the item, then runs the handler the menu keys use, with an apply key,
// and redraws. Layout and slice rules thus stay in OnFftModeSel and OnSliceSel, and the queries
// read the same items back.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
constexpr int32_t kWaterfallPointsPrompt = 118;
constexpr int32_t kKeyEvent = 1;
constexpr uint16_t kRunStopKey = 91;
// Wakes the main loop, which then redraws the stopped waterfall.
constexpr uint16_t kNeutralKey = 255;

// Each number is both the Mode Sel option and the index into kDisplayNames, so the two lists must
// keep the same order: WATerfall2 is 4 in both.
constexpr ScpiKeywordRow kDisplayKeywords[] = {
    {"FULL", 0}, {"SPLIt", 1}, {"INDependent", 2}, {"WATerfall1", 3}, {"WATerfall2", 4}, {"", 0},
};
constexpr const char* kDisplayNames[] = {"FULL", "SPLIt", "INDependent", "WATerfall1", "WATerfall2"};

}  // namespace

namespace math_fft_mode_scpi {

void OnDisplay(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    const std::optional<int16_t> mode = FindKeywordValue(kDisplayKeywords, parameter);
    if (page == nullptr || !mode || RefusedDuringPassFail(*page))
        return;
    // Refused with the prompt alone; OnFftModeSel by itself would try to lower the points instead.
    if (fft_display::IsWaterfall(*mode) && page->ItemValue(item::kPoints) > kLargestWaterfallPointsOption) {
        page->Services().prompts.Show(kWaterfallPointsPrompt);
        return;
    }
    page->Menu().SetItemValue(item::kModeSel, static_cast<MenuValue>(*mode));
    page->OnFftModeSel(kApplyKey);
    RedrawMath(*page);
}

void OnDisplayQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage())
        ReplyMathName(kDisplayNames, page->ItemValue(item::kModeSel));
}

void OnSlice(const uint16_t[2], const char* parameter)
{
    TaskForMath* page = MathSetterPage(parameter);
    if (page == nullptr || RefusedDuringPassFail(*page))
        return;
    // OnFftModeSel hides Slice Sel outside the waterfall modes, so the flag tells whether a slice
    // can be chosen.
    if ((page->Menu().GetItemFlags(item::kSliceSel) & menu_flag::kHidden) != 0) {
        std::printf("Warning : Attribute is hide ... \n");
        return;
    }
    char* end = nullptr;
    const long requested = std::strtol(parameter, &end, 10);
    // No digits were read. Trailing text is accepted: "12abc" asks for slice 12.
    if (end == parameter)
        return;
    const AcquisitionServices& services = page->Services();
    // On a running page OnSliceSel only posts the run/stop key and returns, so the stop goes out
    // before it is called.
    if (!page->IsStopped()) {
        TaskEvent stop{};
        stop.kind = kKeyEvent;
        stop.eventCode = kRunStopKey;
        stop.eventValue = 1;
        services.tasks.SendEvent(task_id::kSystem, &stop, 0);
    }
    const long stored = page->Fft().waterfall.StoredRows();
    // With 40 rows stored, 100 becomes 40 and -3 becomes 1; an empty waterfall also gives 1.
    // Clamping here keeps OnSliceSel from wrapping to the other end.
    const long slice = std::max(std::min(requested, stored), 1L);
    page->Menu().SetItemValue(item::kSliceSel, static_cast<MenuValue>(slice));
    page->OnSliceSel(kApplyKey);
    services.panel.PostKeyEvent(kNeutralKey, 0);
    // A stopped page runs its FFT pass only while this flag is set.
    services.state.SetUiBusy();
    RedrawMath(*page);
}

void OnSliceQuery(const uint16_t[2], const char*)
{
    if (TaskForMath* page = BoundMathPage()) {
        const bool waterfall = fft_display::IsWaterfall(page->ItemValue(item::kModeSel));
        // Slice numbers start at 1, so 0 tells the caller that no waterfall is on.
        scpi::ReplyText(std::to_string(waterfall ? page->ItemValue(item::kSliceSel) : 0).c_str());
    }
}

}  // namespace math_fft_mode_scpi
