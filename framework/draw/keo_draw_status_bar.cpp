// The top bar: run status, time base, memory depth and sample rate, the memory overview bar,
// and the frequency-counter box.

#include "core/state/sys_run_state.h"
#include "core/text/timebase_texts.h"
#include "core/text/unit_scaling.h"
#include "framework/draw/horizontal_readout.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/readout_texts.h"
#include "framework/draw/trigger_readout.h"

namespace {

constexpr uint32_t kRunStatusPicture = 15;  // armed and every status without its own picture

// With both channels off the choice shrinks to three pictures: stop and ready keep their own, and
// everything else, wait and scan included, shows picture 16.
uint32_t RunStatusPicture(int status, bool anyChannelOn)
{
    if (!anyChannelOn)
        return status == run_status::kStop ? 20 : status == run_status::kReady ? 18 : 16;
    switch (status) {
    case run_status::kAuto:
        return 16;
    case run_status::kReady:
    case run_status::kWait:
        return 18;
    case run_status::kScan:
        return 19;
    case run_status::kStop:
        return 20;
    case run_status::kTriged:
        return 21;
    default:
        return kRunStatusPicture;
    }
}

}  // namespace

// Draws into layer 1 in each pass, so a status change shows without a base redraw. The acquisition
// box and memory bar go into layer 2 and wait for one.
void keo_draw::DrawRunStatus()
{
    if (!HasReadoutInputs())
        return;
    const SysRunState& state = *state_;
    const int acquisition = ActiveAcquisition();
    const bool anyChannelOn = (state.GetSourceOnMask() & 3) != 0;
    DrawPicture(2, 4, RunStatusPicture(state.GetRunStatus(acquisition), anyChannelOn), 1);
    if (!state.IsMultiScope())
        return;
    // The two pictures switch together to mark the active acquisition: 30 and 34 for acquisition
    // 0, 31 and 35 for acquisition 1.
    DrawPicture(2, 77, acquisition == 0 ? 30 : 31, 1);
    DrawPicture(2, 201, acquisition == 1 ? 35 : 34, 1);
}

// Shows the values of the active acquisition, in that channel's colour when there are two
// acquisitions and in the text colour otherwise.
void keo_draw::DrawAcquisitionBox()
{
    if (!HasReadoutInputs())
        return;
    const SysRunState& state = *state_;
    const HorizontalReadout& horizontal = *inputs_.horizontal;
    const int acquisition = ActiveAcquisition();
    const uint32_t colour = state.IsMultiScope() ? readout::ChannelColour(acquisition) : readout::kTextColour;

    int index = horizontal.GetTimebaseIndex(acquisition);
    // In zoom the main figure is the time base of the zoomed window, with picture 27 beside it. A
    // non-zero time base mode keeps the ordinary index even if zoom is set.
    if (view_.zoom != 0 && view_.timeBaseMode == 0) {
        index = horizontal.GetWindowTimebaseIndex(acquisition);
        DrawPicture(3, 78, 27, 2);
    }
    const std::string_view timebase = TimebaseTextOf(index);
    // An index without a text draws nothing and leaves hintTimebase_ at its previous value.
    if (!timebase.empty()) {
        // The view is copied into a string first because %s needs a terminated text, which a
        // string_view does not promise.
        hintTimebase_ = readout_text::Format("%s ", std::string(timebase).c_str());
        SetFontSize(4);
        readout::DrawTextCentred(*this, 5, 148, hintTimebase_, colour, 2);
    }
    // With the screen split, both time bases are listed as well, at rows 2 and 17, each in its own
    // channel colour.
    if (view_.SplitMultiScope()) {
        SetFontSize(2);
        for (int acq = 0; acq < 2; ++acq)
            readout::DrawTextCentred(*this, 2 + 15 * acq, 380, TimebaseTextOf(horizontal.GetTimebaseIndex(acq)),
                                     readout::ChannelColour(acq), 2);
    }

    SetFontSize(1);
    readout::DrawTextCentred(*this, 0, 542, readout_text::DepthText(state.GetMemDepth(), horizontal.GetAutoDepth(acquisition)),
                             colour, 2);
    ScaledValue rate;
    // The rate is split into a number and a prefix code; 2.5 with the prefix M would read
    // 2.5MSa/s.
    ScaleFreqUnit(rate, horizontal.GetSampleRate(acquisition));
    readout::DrawTextCentred(
        *this, 13, 542,
        readout_text::Format("%.1lf%sSa/s", rate.value, std::string(readout_text::PointPrefix(rate.code)).c_str()),
        colour, 2);
}

void keo_draw::DrawMemoryBar()
{
    if (!HasReadoutInputs())
        return;
    constexpr int kBarWidth = 149;
    constexpr uint32_t kBarColour = readout::kTextColour;
    const MemoryBarMarks marks = inputs_.horizontal->GetMemoryBarMarks(ActiveAcquisition());
    // The trigger mark appears only in mode 0. A trigger outside the memory has no position to
    // show and gets its own picture at a fixed column.
    if (state_->GetIndependentMode() == 0) {
        if (marks.triggerOutside == 1)
            DrawPicture(4, 326, 29, 2);
        else
            DrawPicture(4, 321 + marks.triggerPx, 28, 2);
    }
    // The marks are pixel offsets along the bar. A window from 20 to 80 draws the line from column
    // 347 to 406, with its end glyphs at 345 and 402.
    DrawZigzagLine(21, 327 + marks.windowStartPx, 326 + marks.windowEndPx, kBarColour, 2);
    // An end at offset 149 or beyond lies past the bar, so its glyph is left out; the other end is
    // tested separately.
    if (marks.windowStartPx < kBarWidth)
        DrawBigGlyph(10, 325 + marks.windowStartPx, 16, readout::kWhite, 2);
    if (marks.windowEndPx < kBarWidth)
        DrawBigGlyph(10, 322 + marks.windowEndPx, 17, readout::kWhite, 2);
}

void keo_draw::DrawCounterBox()
{
    if (!HasReadoutInputs() || !state_->IsCymometerOn())
        return;
    const SysRunState& state = *state_;
    // With the menu column hidden the box moves 65 to the right, from 500 to 565 or from 520 to
    // 585.
    const int column = view_.counterBoxColumn + (view_.menuShown ? 0 : 65);
    const bool multiScope = state.IsMultiScope() != 0;
    const int boxes = multiScope ? 2 : 1;
    SetFontSize(4);
    for (int box = 0; box < boxes; ++box) {
        // The second box sits right below the first at row 74, or at row 253 in the lower half
        // when the screen is split.
        const int row = box == 0 ? 45 : view_.SplitMultiScope() ? 253 : 74;
        if (view_.menuTransparent)
            DrawPictureBlend(row, column, 167, 1);
        else
            DrawPicture(row, column, 167, 1);
        // With two acquisitions each box belongs to the channel of the same number; a single box
        // takes the colour of the trigger source.
        const int source = multiScope ? box : inputs_.trigger->GetSource();
        DrawText(row + 6, column + 8, "Freq", readout::ChannelColour(source), 1);
        readout::DrawTextCentred(*this, row + 6, column + 108, state.GetCymometerText(box), readout::kTextColour, 1);
    }
}
