// The DVM rows: whether it runs, its channel and reading, the current reading and the limit
// alarm's switch, qualifier and limits.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "core/state/sys_run_state.h"
#include "framework/menu/menu_keys.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "measure/engine/measure_dvm.h"
#include "measure/page/measure_page.h"
#include "measure/scpi/measure_scpi_binding.h"
#include "measure/scpi/measure_scpi_handlers.h"
#include "measure/scpi/measure_scpi_keywords.h"

namespace measure_scpi {

namespace {

namespace mi = measure_item;
namespace kw = measure_keywords;

// The argument passed to page handlers once the menu item holds the new value, so a command takes
// effect through the page's own handler.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
// Bit 0 of the mode item's option mask, which belongs to option 0, DC.
constexpr uint32_t kDcOptionDisabled = 0x1;

// Looked up anew in each command, since the page may be gone by the next one. A handler that gets
// null returns without a reply.
TaskForMeasure* Page()
{
    MeasureScpiBinding* binding = BoundMeasureScpi();
    return binding != nullptr ? &binding->Page() : nullptr;
}

// Sets the item from the parameter's keyword and runs its handler; false when refused.
bool SetFromKeyword(TaskForMeasure& page, const ScpiKeywordRow* keywords, const char* parameter, int32_t itemId,
                    void (TaskForMeasure::*handler)(KeyArg))
{
    // The keyword is resolved before the menu is touched, so an unknown one changes nothing.
    const std::optional<int16_t> value = FindKeywordValue(keywords, parameter);
    if (!value)
        return false;
    // The value has to be in the menu first: the handler is given the key alone and not the new
    // value.
    page.Menu().SetItemValue(itemId, static_cast<MenuValue>(*value));
    (page.*handler)(kApplyKey);
    return true;
}

// A value below 0 or past the list gives no reply at all. With the three DVM mode names, 2 answers
// "ACRMs" and 3 answers nothing.
void ReplyName(std::span<const char* const> names, int value)
{
    if (value >= 0 && static_cast<size_t>(value) < names.size())
        scpi::ReplyText(names[static_cast<size_t>(value)]);
}

// A limit within ±100; nothing for text that is no number.
std::optional<double> LimitOf(const char* parameter)
{
    if (parameter == nullptr)
        return std::nullopt;
    const std::optional<double> value = ParseLeadingNumber(parameter);
    if (!value)
        return std::nullopt;
    // Out-of-range numbers are pulled in and not refused: 250 becomes 100.
    return std::clamp(*value, kLimitMin, kLimitMax);
}

}  // namespace

void OnDvmEnable(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    // The null test must come first, as the call dereferences the page. A refused keyword asks for
    // no redraw.
    if (page != nullptr && SetFromKeyword(*page, kScpiOnOffKeywords, parameter, mi::kDvm, &TaskForMeasure::OnDvm))
        page->Services().state.RequestRedraw();
}

void OnDvmEnableQuery(const uint16_t[2], const char*)
{
    // Answers from the page's own DVM state and not from the menu item.
    if (TaskForMeasure* page = Page())
        scpi::ReplyText(page->IsDvmOn() != 0 ? "1" : "0");
}

void OnDvmSource(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<int16_t> source = FindKeywordValue(kw::kDvmSource, parameter);
    if (page == nullptr || !source)
        return;
    // Naming the current source again skips the handler, yet the redraw below is still requested.
    if (*source != page->GetDvmSource()) {
        page->Menu().SetItemValue(mi::kDvmSource, static_cast<MenuValue>(*source));
        page->OnDvmSource(kApplyKey);
    }
    page->Services().state.RequestRedraw();
}

void OnDvmSourceQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplyName(kw::kDvmSourceNames, page->GetDvmSource());
}

void OnDvmMode(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    // While DC is disabled the whole command is refused, whichever mode it names.
    if (page == nullptr || (page->Menu().GetOptionMask(mi::kDvmMode) & kDcOptionDisabled) != 0)
        return;
    if (SetFromKeyword(*page, kw::kDvmMode, parameter, mi::kDvmMode, &TaskForMeasure::OnDvmMode))
        page->Services().state.RequestRedraw();
}

void OnDvmModeQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplyName(kw::kDvmModeNames, page->GetDvmMode());
}

// Replies with the reading in its base unit. The engine gives a value and a prefix code, and their
// product is printed with three decimals: 1.234 with a factor of 0.001 becomes "1.234E-03".
void OnDvmCurrentQuery(const uint16_t[2], const char*)
{
    TaskForMeasure* page = Page();
    if (page == nullptr)
        return;
    ScaledValue reading;
    // Without a reading (the DVM off or its channel hidden) the answer is the invalid mark.
    if (GetDvmValue(page->Engine(), page->GetDvmSource(), page->GetDvmMode(), &reading) != 0) {
        ReplyInvalid();
        return;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "%.3E", reading.value * DvmPrefixFactor(reading.code));
    scpi::ReplyText(text);
}

// Unlike OnDvmEnable, this requests no redraw itself; the result of SetFromKeyword is not needed.
void OnLimitEnable(const uint16_t[2], const char* parameter)
{
    if (TaskForMeasure* page = Page())
        SetFromKeyword(*page, kScpiOnOffKeywords, parameter, mi::kAlarmOnOff, &TaskForMeasure::OnAlarmOnOff);
}

void OnLimitEnableQuery(const uint16_t[2], const char*)
{
    // The stored option goes out as a plain decimal number, not as a keyword.
    if (TaskForMeasure* page = Page())
        scpi::ReplyText(std::to_string(page->Menu().GetValueLow(mi::kAlarmOnOff)).c_str());
}

void OnLimitQualifier(const uint16_t[2], const char* parameter)
{
    if (TaskForMeasure* page = Page())
        SetFromKeyword(*page, kw::kQualifier, parameter, mi::kWhen, &TaskForMeasure::OnWhen);
}

void OnLimitQualifierQuery(const uint16_t[2], const char*)
{
    // The menu value is unsigned; after the cast ReplyName checks it against the list, so an
    // option without a name stays unanswered.
    if (TaskForMeasure* page = Page())
        ReplyName(kw::kQualifierNames, static_cast<int>(page->Menu().GetValueLow(mi::kWhen)));
}

// Keeps lower <= upper by moving the lower limit down when needed: with limits -5 and 10, an upper
// limit of -8 gives -8 and -8. The new value wins, so a client can send the two limits in either
// order.
void OnLimitUpper(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<double> upper = LimitOf(parameter);
    if (page == nullptr || !upper)
        return;
    page->SetLimits(std::min(page->LowerLimit(), *upper), *upper);
    page->Services().state.RequestRedraw();
}

void OnLimitUpperQuery(const uint16_t[2], const char*)
{
    if (TaskForMeasure* page = Page())
        ReplyNumber(page->UpperLimit());
}

// The mirror of OnLimitUpper, pushing the upper limit up: with limits 0 and 10, a lower limit of
// 20 gives 20 and 20.
void OnLimitLower(const uint16_t[2], const char* parameter)
{
    TaskForMeasure* page = Page();
    const std::optional<double> lower = LimitOf(parameter);
    if (page == nullptr || !lower)
        return;
    page->SetLimits(*lower, std::max(page->UpperLimit(), *lower));
    page->Services().state.RequestRedraw();
}

void OnLimitLowerQuery(const uint16_t[2], const char*)
{
    // Uses the general number format, so a limit of 100 reads "1.000000e+02", unlike the shorter
    // form of the current reading.
    if (TaskForMeasure* page = Page())
        ReplyNumber(page->LowerLimit());
}

}  // namespace measure_scpi
