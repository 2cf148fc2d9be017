// The bottom bar: channel readouts, the math readout and the reference readouts.

#include <algorithm>
#include <cstring>

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/text/timebase_texts.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/fft_display_record_provider.h"
#include "framework/draw/horizontal_readout.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/readout_texts.h"
#include "framework/draw/vertical_readout.h"
#include "framework/fonts/font_store.h"
#include "framework/menu/sys_tools.h"

namespace {

// Paints the bottom row from the vertical and horizontal readouts: a block at a fixed column for
// each shown channel, the math scale, two acquisition timebases in multi-scope state, then the
// reference line. Which sources appear is decided by view_.sourceMask. The font size set by
// SetFontSize stays in force for later measuring and drawing, so each stage sets its size before
// its texts. The channel and reference paths also store the active source's scale text in
// hintScale_.
constexpr int kCustomProbeCode = 8;
constexpr int kJoinedWidth = 110;
constexpr std::array<uint32_t, 3> kCouplingPictures{57, 56, 58};
constexpr std::array<uint32_t, 2> kRefColours{0xB0B000, 0x00A4A4};
constexpr uint32_t kBlack = 0x000000;
constexpr int kFinePicture = 25;
constexpr int kBwLimitPicture = 26;
constexpr int kInvertGlyph = 7;

// Building a std::string from a null pointer is undefined, so a missing unit becomes empty text
// and the number prints bare.
std::string UnitOf(int unitKind, uint16_t code)
{
    const char* unit = SysTools::UnitText(unitKind, code);
    return unit ? unit : "";
}

}  // namespace

void keo_draw::DrawChannelReadouts()
{
    if (!HasReadoutInputs())
        return;
    SetFontSize(2);
    if (readout::Shown(view_.sourceMask, source_id::kCh1))
        DrawChannelReadout(source_id::kCh1, 40);
    if (readout::Shown(view_.sourceMask, source_id::kCh2))
        DrawChannelReadout(source_id::kCh2, 212);
    DrawMathReadout(384);
    // The two timebases go to columns 540 and 660 of row 433, whether or not the matching channels
    // are shown.
    if (state_->IsMultiScope()) {
        SetFontSize(0);
        for (int acq = 0; acq < 2; ++acq) {
            const std::string timebase(TimebaseTextOf(inputs_.horizontal->GetTimebaseIndex(acq)));
            const std::string text = readout_text::Format(acq == 0 ? "M1: %s" : "M2: %s", timebase.c_str());
            DrawText(433, 540 + 120 * acq, text.c_str(), readout::ChannelColour(acq), 2);
        }
    }
    DrawReferenceReadouts();
}

// The caller must already have checked HasReadoutInputs and set the font size, because
// inputs_.vertical is dereferenced at once and the width test below measures in the current font.
void keo_draw::DrawChannelReadout(int channel, int col)
{
    const VerticalReadout& vertical = *inputs_.vertical;
    const uint32_t colour = readout::ChannelColour(channel);
    const int coupling = vertical.GetChCoupling(channel);
    // A coupling code outside 0 to 2 draws no picture instead of indexing past the table.
    if (coupling >= 0 && coupling < static_cast<int>(kCouplingPictures.size()))
        DrawPicture(455, col, kCouplingPictures[static_cast<size_t>(coupling)], 2);

    ScaledValue scale;
    vertical.GetChScaleValue(channel, &scale);
    const std::string scaleText =
        readout_text::Format("%.2f%s", scale.value, UnitOf(vertical.GetChUnit(channel), scale.code).c_str());
    const int probe = vertical.GetChProbe(channel);
    const std::string probeText = probe == kCustomProbeCode ? readout_text::CustomProbeText(vertical.GetChCustomProbe(channel))
                                                            : std::string(readout_text::ProbeText(probe));
    const std::string joined = readout_text::Format("%s %s", scaleText.c_str(), probeText.c_str());
    const int textCol = col + 22;
    // Short texts share one line; longer ones are stacked at rows 449 and 463. For a block at
    // column 40 the text starts at 62, so 110 pixels end at 172, just before the pictures at
    // column 176.
    if (TextWidth(kNarrowText, joined.c_str()) <= kJoinedWidth) {
        DrawText(457, textCol, joined.c_str(), colour, 2);
    } else {
        DrawText(449, textCol, scaleText.c_str(), colour, 2);
        DrawText(463, textCol, probeText.c_str(), colour, 2);
    }
    if (vertical.GetChVernier(channel))
        DrawPicture(449, col + 136, kFinePicture, 2);
    if (vertical.GetChBwLimit(channel))
        DrawPicture(463, col + 136, kBwLimitPicture, 2);
    // Just the low byte counts: 0x0101 is shown as inverted, 0x0100 is not.
    if ((vertical.GetChInvert(channel) & 0xFF) == 1)
        DrawBigGlyph(452, col + 156, kInvertGlyph, colour, 2);
    if (state_->GetActiveCh() == channel)
        hintScale_ = scaleText;
}

// Returns the column where the text ended, or col unchanged when math is hidden or its text is
// empty.
int keo_draw::DrawMathReadout(int col)
{
    // A shown FFT reads its scale, rate and hertz a division from the math side's record.
    const std::string text =
        view_.mathIsFft != 0 && fftTexts_ != nullptr ? fftTexts_->ScaleLabelText() : state_->GetMathScaleText();
    if (!readout::Shown(view_.sourceMask, source_id::kMath) || text.empty())
        return col;
    return DrawText(457, col, text.c_str(), SourceColor(source_id::kMath), 2);
}

// Packs the shown references from the left, so REFB starts at column 2 when REFA is hidden. It
// checks the inputs itself and does not depend on the check in DrawChannelReadouts.
void keo_draw::DrawReferenceReadouts()
{
    if (!HasReadoutInputs())
        return;
    const VerticalReadout& vertical = *inputs_.vertical;
    SetFontSize(1);
    const int row = view_.zoom != 0 ? 432 : 434;
    int col = 2;
    for (int ref : {source_id::kRefA, source_id::kRefB}) {
        if (!readout::Shown(view_.sourceMask, ref))
            continue;
        // This indexes a table of two colours, so the id of kRefB has to be exactly one above
        // kRefA.
        const size_t which = static_cast<size_t>(ref - source_id::kRefA);
        const char* label = vertical.HasChLabel(ref) ? vertical.GetChLabel(ref) : nullptr;
        // Reads at most 8 bytes, since a full-length label may have no terminator.
        const std::string name = label ? std::string(label, strnlen(label, 8)) : std::string();
        ScaledValue scale;
        vertical.GetChScaleValue(ref, &scale);
        const std::string scaleText =
            readout_text::Format("%.1f%s", scale.value, UnitOf(vertical.GetChUnit(ref), scale.code).c_str());
        const std::string timebase(TimebaseTextOf(inputs_.horizontal->GetTimebaseIndex(ref)));
        const std::string text = std::string(ref == source_id::kRefA ? "REFA:" : "REFB:") +
                                 readout_text::Format(" %s%s %s", name.c_str(), timebase.c_str(), scaleText.c_str());
        uint32_t colour = readout::kTextColour;
        // The active reference is drawn in black on a bar of its own colour. The bar goes down
        // first or it would cover the text, and its width is measured from the same string in the
        // same font.
        if (state_->GetActiveCh() == ref) {
            FillRect(row, col, TextWidth(kNarrowText, text.c_str()), FontStore::NarrowPixelSize(1) + 2, kRefColours[which], 2);
            colour = kBlack;
            hintScale_ = scaleText;
        }
        // A negative result leaves col alone, so the next reference takes the same place;
        // otherwise a gap of 4 pixels follows.
        const int end = DrawText(row, col, text.c_str(), colour, 2);
        if (end >= 0)
            col = end + 4;
    }
}
