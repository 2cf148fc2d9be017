// A source's volts/div and offset in volts.

#include <algorithm>
#include <cmath>
#include <optional>

#include "acquisition/vertical/vertical_tables.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi_handlers.h"
#include "pages/system/system_scpi_keywords.h"
#include "pages/system/system_scpi_parse.h"
#include "pages/system/system_scpi_support.h"

namespace {

// OnChannelOffset hands this code to VerticalKnob before it applies an offset.
constexpr int kPositionPushKey = 72;
// Volts per code are rounded to nine decimals, so a value below half a nanovolt becomes 0 and
// OnChannelOffset stops there.
constexpr double kQuotientDecimals = 1e9;
// The tenth above which an offset in codes rounds up.
constexpr int64_t kRoundUpTenth = 7;

// The source of a scale or offset command; nothing for an unmapped suffix, no parameter, or
// while recording (then with its prompt).
std::optional<int> SettableSource(const AcquisitionServices& services, uint16_t suffix, const char* parameter)
{
    // The recording test comes last because it shows a prompt: a bad suffix or a missing parameter
    // is dropped silently, even while recording.
    const std::optional<int> source = ScaleSuffixSource(suffix);
    if (!source || !parameter || RefusedWhileRecording(services))
        return std::nullopt;
    return source;
}

// With the vernier at 1, the fine and real scales are overwritten with the exact volts requested.
// That must follow SetChScaleByValue and precede the closing zero step, which then works on the
// final values.
void SetScaleByValue(Ysystem& vertical, int source, double volts)
{
    vertical.SetChScaleByValue(source, volts);
    if (vertical.GetChVernier(source) == 1) {
        vertical.SetChFineScale(source, static_cast<float>(volts));
        vertical.SetChRealScale(source, static_cast<float>(volts));
    }
    vertical.StepChScale(source, 0);
}

// Codes from a count of volts-per-code steps: truncated, but a tenth above 7 rounds a
// positive count up (the remainder takes the sign of the count).
int32_t OffsetCodes(double steps)
{
    // Limiting comes before the integer casts, since converting a double that does not fit the
    // integer type is undefined.
    const double limited = std::clamp(steps, -kCodeLimit, kCodeLimit);
    // 12.75 gives 127 and tenth 7, so the result is 12; 12.85 gives tenth 8 and 13. For -12.95 the
    // tenth is -9, so the result stays -12.
    const int64_t tenths = static_cast<int64_t>(limited * 10.0) % 10;
    return static_cast<int32_t>(limited) + (tenths > kRoundUpTenth ? 1 : 0);
}

}  // namespace

// The parameter is tried as a step direction, then as a volts/div keyword, then as a number. Text
// that fits none of them changes nothing and asks for no redraw.
void OnChannelScale(const uint16_t index[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const AcquisitionServices& services = page->Services();
    const std::optional<int> source = SettableSource(services, index[0], parameter);
    if (!source)
        return;
    Ysystem& vertical = services.vertical;
    const int voltsDivRow = scpi::FindKeywordNoDigit(VoltsDivKeywords, parameter);
    if (const std::optional<int16_t> direction = FindKeywordValue(kScaleDirectionKeywords, parameter)) {
        // Value 0 steps by +1, the same sign VerticalKnob uses for kVoltsLeft; other values step
        // by -1.
        vertical.StepChScale(*source, *direction == 0 ? 1 : -1);
    } else if (voltsDivRow >= 0) {
        // The keyword row is only a position in the list; the scale index is the value stored in
        // that row.
        vertical.SetChScaleIndex(*source, VoltsDivKeywords[voltsDivRow].value);
        vertical.StepChScale(*source, 0);
    } else if (const std::optional<double> volts = ParseScaledNumber(parameter)) {
        SetScaleByValue(vertical, *source, *volts);
    } else {
        return;
    }
    services.state.RequestRedraw();
}

void OnChannelScaleQuery(const uint16_t index[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (const std::optional<int> source = ScaleSuffixSource(index[0]); page && source)
        ReplyScientific(page->Services().vertical.GetChRealScale(*source));
}

// The offset is absolute: the trace is first centred through VerticalKnob, then moved by the whole
// distance in codes. Adding the codes without centring would stack them on the old offset.
void OnChannelOffset(const uint16_t index[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    const AcquisitionServices& services = page->Services();
    const std::optional<int> source = SettableSource(services, index[0], parameter);
    const std::optional<double> volts = source ? ParseScaledNumber(parameter) : std::nullopt;
    if (!volts)
        return;
    Ysystem& vertical = services.vertical;
    const double voltsPerCode = VoltsPerCode(static_cast<double>(vertical.GetChRealScale(*source)));
    const double step = std::round(voltsPerCode * kQuotientDecimals) / kQuotientDecimals;
    // A scale that is not positive has no codes to count in.
    if (!(step > 0.0))
        return;
    // At 0.04 V per code, a trace 25 codes above the centre stands at 1.0 V. A request for 1.03 V
    // is less than one code away and is ignored.
    const double current = voltsPerCode * (vertical.GetChPos(*source) - kCentrePosition);
    if (std::fabs(current - *volts) < step)
        return;
    const int32_t codes = OffsetCodes(*volts / step);
    SysRunState& state = services.state;
    // VerticalKnob takes its source from the active channel, so the target is selected just for
    // that call and the user's selection is put back. AdjustChPos is given its source directly and
    // can follow the restore.
    const int16_t selected = state.GetActiveCh();
    state.SetActiveCh(static_cast<int16_t>(*source));
    page->VerticalKnob(kPositionPushKey, 0);
    state.SetActiveCh(selected);
    vertical.AdjustChPos(*source, codes);
    state.RequestRedraw();
    page->NotifyChannelPage(*source);
}

void OnChannelOffsetQuery(const uint16_t index[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int> source = ScaleSuffixSource(index[0]);
    if (!page || !source)
        return;
    const Ysystem& vertical = page->Services().vertical;
    // The reply is computed from the whole-code position, so it can differ from the volts last
    // requested by a fraction of a code.
    ReplyScientific(VoltsPerCode(static_cast<double>(vertical.GetChRealScale(*source))) *
                    (vertical.GetChPos(*source) - kCentrePosition));
}
