// The four span items of the FFT (Start and End, Centre and Width): the soft key takes the
// knob, opens and closes the number keyboard, and a second selection within a second puts
// Start or End back; the knob moves the span, the keyboard enters a frequency.

#include <algorithm>
#include <array>
#include <cmath>

#include "core/state/sys_run_state.h"
#include "framework/menu/menu_block.h"
#include "framework/menu/menu_keys.h"
#include "framework/menu/sys_tools.h"
#include "math/fft/fft_span.h"
#include "math/page/math_fft_state.h"
#include "math/page/math_page.h"
#include "platform/clock.h"

namespace {

namespace item = math_item;

// Sends the keys of the four span items through one handler, with a table that gives each item its
// soft key and its partner. The menu's knob flag says which item of a pair is active, and
// keyboardActive_ with keyboard_ says whether the knob keys belong to an entry instead. Knob steps
// go straight to ApplyFftSpan, while a finished entry becomes a bin in EnterFftSpanValue and
// reaches it through SetFftSpan.
constexpr KeyArg kApplyKey{menu_key::kApply, 1, 0};
// Results of the number keyboard for its special choices; another positive result means that a
// typed value is ready.
constexpr int32_t kKeyboardMax = 22;
constexpr int32_t kKeyboardMin = 23;
constexpr int32_t kKeyboardDefault = 24;
constexpr int32_t kQuickSelectSeconds = 1;

struct SpanItem {
    int32_t itemId;
    int32_t other;  // the item the knob goes to on Select
    uint16_t softKey;
};

// The order must match spanSelectedMs, which is indexed by the position found here. Start and
// Centre share a soft key, as do End and Width, so the item id has to tell them apart.
constexpr std::array<SpanItem, 4> kSpanItems{{
    {item::kStartFreq, item::kEndFreq, menu_key::kSoftKey1 + 1},
    {item::kEndFreq, item::kStartFreq, menu_key::kSoftKey1 + 2},
    {item::kCentreFreq, item::kBandwidth, menu_key::kSoftKey1 + 1},
    {item::kBandwidth, item::kCentreFreq, menu_key::kSoftKey1 + 2},
}};

// An id that is not in the table gives the table's size, which the caller has to test before
// indexing.
size_t IndexOf(int32_t itemId)
{
    return static_cast<size_t>(std::find_if(kSpanItems.begin(), kSpanItems.end(),
                                            [&](const SpanItem& s) { return s.itemId == itemId; }) -
                               kSpanItems.begin());
}

bool IsKnobKey(uint16_t code)
{
    return code == menu_key::kSelectLeft || code == menu_key::kSelectRight || code == menu_key::kSelect;
}

}  // namespace

void TaskForMath::OnStartFreq(KeyArg key) { OnFftSpanItem(key, item::kStartFreq); }
void TaskForMath::OnEndFreq(KeyArg key) { OnFftSpanItem(key, item::kEndFreq); }
void TaskForMath::OnCentreFreq(KeyArg key) { OnFftSpanItem(key, item::kCentreFreq); }
void TaskForMath::OnBandwidth(KeyArg key) { OnFftSpanItem(key, item::kBandwidth); }

void TaskForMath::OnFftSpanItem(KeyArg key, int32_t itemId)
{
    const size_t index = IndexOf(itemId);
    if (index >= kSpanItems.size())
        return;
    const SpanItem& span = kSpanItems[index];
    const bool target = menu_flag::Has(Menu().GetItemFlags(itemId), menu_flag::kKnobSelected);
    // Apply can give an item the knob but never opens the keyboard, since it is accepted here just
    // while the item lacks the knob.
    if ((key.code == span.softKey || key.code == menu_key::kApply) && !target) {
        StepLevelSoftKey(itemId, span.other);
        const bool quick = SysTools::TimeoutElapsed(fft_->spanSelectedMs[index], services_.clock.NowMs(),
                                                    kQuickSelectSeconds, 0) == 0;
        // The item lacked the knob on entry, so a quick second selection means that the partner
        // held it in between, as in Start, End, Start. Centre and Width have no such reset.
        if (quick && key.code != menu_key::kApply && (itemId == item::kStartFreq || itemId == item::kEndFreq)) {
            Menu().SetItemValue(itemId, static_cast<MenuValue>(itemId == item::kStartFreq ? 0 : FftHalfPoints() - 1));
            ApplyFftSpan(kApplyKey, 0);
        }
    } else if (key.code == span.softKey) {
        StepLevelSoftKey(itemId, span.other);
    } else if (key.code == menu_key::kSelect && !keyboardActive_) {
        // Acts as if the partner's soft key had been pressed. The inner call resets the waterfall
        // itself, hence the early return.
        OnFftSpanItem({kSpanItems[IndexOf(span.other)].softKey, 1, 0}, span.other);
        return;
    } else if (IsKnobKey(key.code) && keyboardActive_ && keyboard_.itemId == itemId) {
        keyboard_.key = key.code;
        const int32_t result = SysTools::NumKeyboardKey(keyboard_);
        // Zero or less means the entry is still going on, so neither the span nor the waterfall is
        // touched.
        if (result <= 0)
            return;
        // Read before CloseKeyboard, which wipes keyboard_.
        const double hertz = keyboard_.value;
        CloseKeyboard();
        EnterFftSpanValue(itemId, result, hertz);
    } else if ((key.code == menu_key::kSelectLeft || key.code == menu_key::kSelectRight) && target) {
        ApplyFftSpan(key, 0);
    }
    ResetWaterfall();
}

void TaskForMath::EnterFftSpanValue(int32_t itemId, int32_t result, double hertz)
{
    const int32_t half = FftHalfPoints();
    const double hzPerBin = fft_->hzPerBin;
    int32_t bin = 0;
    if (result == kKeyboardMax) {
        bin = half;
    } else if (result == kKeyboardMin) {
        bin = 0;
    } else if (result == kKeyboardDefault) {
        // The defaults are the full span for Start and End, and the middle bin for Centre. Width
        // gets half the bins.
        bin = itemId == item::kStartFreq ? 0 : itemId == item::kEndFreq ? half : half / 2;
    } else {
        // An entry means nothing without a known bin width.
        if (!std::isfinite(hertz) || !(hzPerBin > 0.0) || !std::isfinite(hzPerBin))
            return;
        // Rounds to the nearest bin: 12600 Hz at 1000 Hz a bin gives 13. The limits are tested as
        // doubles first, so a huge entry cannot overflow the cast. spanRate is the rate hzPerBin
        // was made at, which keeps the two consistent.
        bin = hertz > fft_->spanRate * 0.5 ? half
              : hertz < 0.0                  ? 0
                                             : static_cast<int32_t>(std::min(std::trunc(hertz / hzPerBin + 0.5), 1.0 * half));
    }
    FftSpanEdges edges{ItemValue(item::kStartFreq), ItemValue(item::kEndFreq)};
    // A typed edge stops one bin short of the other instead of pushing it: with End at 200, an
    // entry of bin 250 puts Start at 199.
    if (itemId == item::kStartFreq)
        edges.start = std::min(bin, edges.end - 1);
    else if (itemId == item::kEndFreq)
        edges.end = std::max(bin, edges.start + 1);
    else if (itemId == item::kCentreFreq)
        edges = EnterFftCentre(edges, bin, half);
    else
        edges = EnterFftWidth(edges, bin, half);
    SetFftSpan(edges.start, edges.end);
}

// Leaves one knob item in either pair, Start and Centre, whichever pair is in use. The remaining
// flags of the items are kept.
void TaskForMath::GiveSpanKnobToFirstItems()
{
    for (const SpanItem& span : kSpanItems) {
        const uint64_t flags = Menu().GetItemFlags(span.itemId) & ~menu_flag::kKnobSelected;
        const bool first = span.itemId == item::kStartFreq || span.itemId == item::kCentreFreq;
        Menu().SetItemFlags(span.itemId, first ? flags | menu_flag::kKnobSelected : flags);
    }
}
