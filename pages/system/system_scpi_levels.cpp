// The trigger levels in volts.

#include <algorithm>
#include <cmath>
#include <optional>

#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/panel/front_panel.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "framework/scpi/scpi_parameters.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi_handlers.h"
#include "pages/system/system_scpi_parse.h"
#include "pages/system/system_scpi_support.h"

namespace {

// One volt is 163.84 of these codes.
constexpr double kExtVoltsPerCode = 0.006103515625;
// Bounds the external level when it is read back, which keeps the reply within about 7.117 V
// either side of zero.
constexpr int kExtCodeLimit = 1166;
// The code that "KEY:TPKNob" posts too, also with value 0.
constexpr uint16_t kLevelAutoSetKey = 82;
constexpr int kTriggerPage = 8;

struct LevelSelection {
    int16_t triggerType;
    int32_t itemId;  // of the trigger page: which level the type's menu shows
};
// A trigger type without a row here has no menu item to update; SetTwoLevelSelection then still
// sets the level.
constexpr LevelSelection kLevelSelections[] = {{3, 50}, {4, 66}, {5, 81}};

// A channel's level code for `volts`: over the volts per code, taken in single precision,
// rounded half away from zero, and counted from the channel's position.
std::optional<int> ChannelLevelCode(const Ysystem& vertical, int source, double volts)
{
    const float voltsPerCode = VoltsPerCode(vertical.GetChRealScale(source));
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // scales, before the division below.
    if (!(voltsPerCode > 0.0f))
        return std::nullopt;
    // With 0.02 V per code, 1 V is 50 codes; a channel 10 above the centre position then gets 60.
    // The limit applies to the volts part alone, before the position is added.
    return ClampedCode(std::round(volts / voltsPerCode)) + (vertical.GetChPos(source) - kCentrePosition);
}

// The trigger source and the level code of the parameter for a setter that takes the given
// sources; nothing for a refused command.
struct LevelRequest {
    int source;
    int code;
};

std::optional<LevelRequest> ReadLevelRequest(const AcquisitionServices& services, const char* parameter,
                                             bool takesExt)
{
    const int source = services.trigger.GetSource();
    // The external source passes only when the caller takes it: OnTriggerLevel does, the low and
    // high setters don't.
    if (!parameter || !(IsChannel(source) || (takesExt && source == trigger_source::kExt)))
        return std::nullopt;
    const std::optional<double> volts = ParseScaledNumber(parameter);
    if (!volts)
        return std::nullopt;
    // The external level has no position to count from, and its fraction is cut off rather than
    // rounded: 1 V gives 163, not 164.
    if (source == trigger_source::kExt)
        return LevelRequest{source, ClampedCode(*volts / kExtVoltsPerCode)};
    const std::optional<int> code = ChannelLevelCode(services.vertical, source, *volts);
    return code ? std::optional(LevelRequest{source, *code}) : std::nullopt;
}

// Sets the low (0) or high (1) level and makes it the selected one. The request is read first, so
// a refused command leaves the menu, the selection and the level untouched.
void SetTwoLevelSelection(TaskForSystem& page, int level, const char* parameter)
{
    const AcquisitionServices& services = page.Services();
    const std::optional<LevelRequest> request = ReadLevelRequest(services, parameter, false);
    if (!request)
        return;
    const int16_t type = services.state.GetTrigType();
    // Brings the trigger page's menu in line with the level being set; for trigger type 4 that is
    // item 66.
    for (const LevelSelection& selection : kLevelSelections)
        if (selection.triggerType == type)
            page.Menu().SetOtherItemValue(kTriggerPage, selection.itemId, static_cast<MenuValue>(level));
    services.state.RequestRedraw();
    services.state.SetTrigLevelSel(level);
    services.trigger.SetLevel(request->source, level, request->code);
    // Comes after SetLevel, as in the other level setters, so it runs with the new code in place.
    services.trigger.StepLevel(0);
}

// Any source that isn't a channel gets no reply at all, so a client can't count on an answer.
void ReplyChannelLevel(int level)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const TriggerCtrl& trigger = page->Services().trigger;
    if (const int source = trigger.GetSource(); IsChannel(source))
        ReplyScientific(trigger.GetLevelVolts(source, level));
}

}  // namespace

void OnTriggerLevel(const uint16_t[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    // The recording check comes last because it shows a prompt; a command without a page or
    // parameter is dropped silently.
    if (!page || !parameter || RefusedWhileRecording(page->Services()))
        return;
    const AcquisitionServices& services = page->Services();
    const std::optional<LevelRequest> request = ReadLevelRequest(services, parameter, true);
    if (!request)
        return;
    // Level 1 is the one "TRIGger:LEVel:HIGH" writes as well. Unlike that command, this one leaves
    // the menu and the selected level alone.
    services.trigger.SetLevel(request->source, 1, request->code);
    services.trigger.StepLevel(0);
    services.state.RequestRedraw();
}

void OnTriggerLevelQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const TriggerCtrl& trigger = page->Services().trigger;
    // The external source is answered here because ReplyChannelLevel replies for channels only. A
    // stored code of 2000 is limited to 1166 and reads 7.116699e+00.
    if (trigger.GetSource() == trigger_source::kExt)
        ReplyScientific(std::clamp(trigger.GetLevelCode(trigger_source::kExt, 1), -kExtCodeLimit, kExtCodeLimit) *
                        kExtVoltsPerCode);
    else
        ReplyChannelLevel(1);
}

void OnTriggerLevelLow(const uint16_t[2], const char* parameter)
{
    if (TaskForSystem* page = BoundSystemPage())
        SetTwoLevelSelection(*page, 0, parameter);
}

void OnTriggerLevelLowQuery(const uint16_t[2], const char*) { ReplyChannelLevel(0); }

void OnTriggerLevelHigh(const uint16_t[2], const char* parameter)
{
    if (TaskForSystem* page = BoundSystemPage())
        SetTwoLevelSelection(*page, 1, parameter);
}

void OnTriggerLevelHighQuery(const uint16_t[2], const char*) { ReplyChannelLevel(1); }

// Only posts the key event; the new level is worked out by whatever handles that key, not before
// this returns to the client's command.
void OnTriggerLevelAutoSet(const uint16_t[2], const char*)
{
    if (TaskForSystem* page = BoundSystemPage())
        page->Services().panel.PostKeyEvent(kLevelAutoSetKey, 0);
}
