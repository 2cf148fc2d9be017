// Positions set and read in codes and pixels: the trigger level, a source's vertical position
// and the horizontal position.

#include <algorithm>
#include <optional>

#include "acquisition/horizontal/xsystem.h"
#include "acquisition/services/acquisition_resources.h"
#include "acquisition/trigger/trigger_ctrl.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/source_ids.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi_parameters.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi_handlers.h"
#include "pages/system/system_scpi_support.h"

namespace {

// Applies to setting and to reading back the trigger position.
constexpr int kTriggerCodeLimit = 100;
constexpr int kChannelPositionHigh = 327;
constexpr int kChannelPositionLow = -73;
constexpr int kSourcePositionLow = 28;
constexpr int kSourcePositionHigh = 228;

// Pixels run from 0 to 699; less the centre pixel they become offsets from -350 to 349.
constexpr int kLastScreenPixel = 699;
constexpr int kCentrePixel = 350;
// The code that "KEY:HPKNob" posts, here handed straight to the page's knob handler instead of the
// key ring.
constexpr int kPretriggerPushKey = 75;
// Trigger and centre reference position units per pixel of the reply.
constexpr int64_t kPositionUnitsPerPixel = 10;

// The trigger source when it is CH1 or CH2.
std::optional<int> ChannelTriggerSource(const AcquisitionServices& services)
{
    const int source = services.trigger.GetSource();
    return IsChannel(source) ? std::optional(source) : std::nullopt;
}

bool SourceOn(const AcquisitionServices& services, int source)
{
    // Bit n of the mask stands for source n.
    return ((services.state.GetSourceOnMask() >> source) & 1U) != 0;
}

// A channel asked past its last inner position stops at the limit, with the prompt.
int LimitedChannelPosition(const AcquisitionServices& services, int32_t wanted)
{
    // 326 and -72 still pass unchanged. 327 and -73 are already the limits, so asking for them
    // gives the same value but also shows the prompt.
    if (wanted > kChannelPositionHigh - 1 || wanted < kChannelPositionLow + 1) {
        services.prompts.Show(limit_prompt::kBias);
        // The sign alone picks the side, because whatever gets here is at least 327 or at most
        // -73.
        return wanted > 0 ? kChannelPositionHigh : kChannelPositionLow;
    }
    return wanted;
}

bool ZoomWindowOn(const AcquisitionServices& services) { return services.state.GetZoomMode() != 0; }

}  // namespace

void OnTriggerPosition(const uint16_t[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int32_t> wanted = parameter ? ParseScpiInteger(parameter) : std::nullopt;
    if (!page || !wanted)
        return;
    const AcquisitionServices& services = page->Services();
    const std::optional<int> source = ChannelTriggerSource(services);
    if (!source)
        return;
    // Out-of-range values are pulled in without a prompt: 150 becomes 100.
    const int code = std::clamp(*wanted, -kTriggerCodeLimit, kTriggerCodeLimit);
    // Both levels get the same code, so no gap is left between them; the query then needs to read
    // level 1 only.
    services.trigger.SetLevel(*source, 1, code);
    services.trigger.SetLevel(*source, 0, code);
    services.trigger.StepLevel(0);
    services.state.RequestRedraw();
}

void OnTriggerPositionQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const AcquisitionServices& services = page->Services();
    // The limit matters on reading too, since "TRIGger:LEVel" can store a code beyond 100. No
    // reply is sent unless the trigger source is a channel.
    if (const std::optional<int> source = ChannelTriggerSource(services))
        ReplyInteger(std::clamp(services.trigger.GetLevelCode(*source, 1), -kTriggerCodeLimit, kTriggerCodeLimit));
}

void OnChannelPosition(const uint16_t index[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int> source = PositionSuffixSource(index[0]);
    const std::optional<int32_t> wanted = parameter ? ParseScpiInteger(parameter) : std::nullopt;
    // The order counts: the page and the source are used by SourceOn only after both are known to
    // exist. A source that is switched off keeps its position.
    if (!page || !source || !wanted || !SourceOn(page->Services(), *source))
        return;
    const AcquisitionServices& services = page->Services();
    // Channels have the wider range and the limit prompt; the other sources are clamped silently,
    // so math asked for 300 goes to 228.
    const int position = IsChannel(*source) ? LimitedChannelPosition(services, *wanted)
                                            : std::clamp(*wanted, kSourcePositionLow, kSourcePositionHigh);
    services.vertical.SetChPos(*source, position);
    services.vertical.AdjustChPos(*source, 0);
}

// Unlike the setter, this answers for a source that is switched off as well.
void OnChannelPositionQuery(const uint16_t index[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int> source = PositionSuffixSource(index[0]);
    if (!page || !source)
        return;
    int position = page->Services().vertical.GetChPos(*source);
    if (IsChannel(*source))
        position = std::clamp(position, kSourcePositionLow, kSourcePositionHigh);
    ReplyRawU16(static_cast<uint16_t>(position));
}

void OnTimebasePosition(const uint16_t index[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int> source = PositionSuffixSource(index[0]);
    const std::optional<int32_t> wanted = parameter ? ParseScpiInteger(parameter) : std::nullopt;
    if (!page || !source || !wanted)
        return;
    const AcquisitionServices& services = page->Services();
    // With the zoom window on, the position stays as it is and only the redraw below is requested.
    if (!ZoomWindowOn(services)) {
        // Turns a screen pixel into an offset from the centre: 0 gives -350, 350 gives 0 and 699
        // gives 349.
        const int pixels = std::clamp(*wanted, 0, kLastScreenPixel) - kCentrePixel;
        // Channels and math share record 0. Its offset is cleared and its trigger position centred
        // before the delay is applied, so the pixels count from the centre and not from wherever
        // the last command left it.
        if (IsChannel(*source) || *source == source_id::kMath) {
            services.horizontal.SetHorizOffset(0, 0.0);
            services.horizontal.SetTrigPos(0, horizontal_field::kCentreSample);
            services.horizontal.ApplyTrigDelay(0, pixels);
        } else {
            // HorizontalKnob is given no source, so the source is made the active channel first.
            // It stays active after the command.
            services.state.SetActiveCh(static_cast<int16_t>(*source));
            page->HorizontalKnob(kPretriggerPushKey, 0, 0);
            services.horizontal.ApplyTrigDelay(*source, pixels);
        }
    }
    services.state.RequestRedraw();
}

void OnTimebasePositionQuery(const uint16_t index[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int> source = PositionSuffixSource(index[0]);
    // No reply is sent while the zoom window is on, just as the setter moves nothing then.
    if (!page || !source || ZoomWindowOn(page->Services()))
        return;
    const Xsystem& horizontal = page->Services().horizontal;
    // Suffixes 1, 2, 4 and 5 read record 0; 3 and 6..10 the source's own record.
    const bool ownRecord = index[0] == 3 || index[0] >= 6;
    // A source's own record holds position units, which are scaled and moved to the centre pixel:
    // a trigger position 1200 units past the centre reference gives 120 + 350 = 470. Record 0 is
    // read directly in pixels.
    const int64_t pixels =
        ownRecord ? (horizontal.GetTrigPos(*source) - horizontal.GetCenterRefPos(*source)) / kPositionUnitsPerPixel +
                        kCentrePixel
                  : horizontal.GetTrigPx(0);
    ReplyRawU16(static_cast<uint16_t>(pixels));
}
