// The marker table: position markers of the sources and trigger-position markers at the
// graticule edges, and the readout of the horizontal position that the latter go with.

#include "core/state/source_ids.h"
#include "core/state/sys_run_state.h"
#include "core/state/volts_codes.h"
#include "framework/draw/horizontal_readout.h"
#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/readout_texts.h"
#include "framework/draw/vertical_readout.h"

namespace {

using source_id::kCh1;
using source_id::kCh2;

// Rows of the marker table below this are indexed by source number, while the trigger markers use
// this row plus their place in kTriggerMarkerSources.
constexpr int kFirstTriggerMarker = 11;
// Sources with a position marker at the graticule's left edge.
constexpr std::array<int, 5> kPositionMarkerSources{kCh1, kCh2, source_id::kMath, source_id::kRefA, source_id::kRefB};
// Sources whose trigger position has a marker, in marker rows 11 .. 14.
constexpr std::array<int, 4> kTriggerMarkerSources{kCh1, kCh2, source_id::kRefA, source_id::kRefB};

// Pictures by state: on screen, beyond the top (left), beyond the bottom (right), and for CH1
// as the X source of XY mode beyond the left and right.
constexpr std::array<std::array<int16_t, 5>, keo_draw::kMarkerRows> kMarkerPictures{{
    {192, 193, 194, 208, 209},
    {195, 196, 197, 0, 0},
    {},
    {198, 199, 200, 0, 0},
    {},
    {},
    {201, 202, 203, 0, 0},
    {204, 205, 206, 0, 0},
    {},
    {},
    {},
    {210, 211, 212, 0, 0},
    {213, 214, 215, 0, 0},
    {216, 217, 218, 0, 0},
    {219, 220, 221, 0, 0},
}};

// Positions from kPosLow to kPosHigh inclusive count as on screen. Beyond them the marker is held
// at a fixed offset and its picture changes.
constexpr int kPosLow = 40;
constexpr int kPosHigh = 215;
constexpr int kMarkerColumn = 28;
constexpr int kTriggerMarkerRow = 35;
constexpr int kZoomMarkerShift = 132;
constexpr int kSplitCh2Shift = 8;

}  // namespace

// Gives each marker its set of pictures and leaves its other fields value-initialised. The Update
// methods later write only row, column and state, so the pictures stay as set here.
std::array<ScreenMarker, keo_draw::kMarkerRows> keo_draw::InitialMarkers()
{
    std::array<ScreenMarker, kMarkerRows> markers{};
    for (size_t i = 0; i < markers.size(); ++i)
        markers[i].picture = kMarkerPictures[i];
    return markers;
}

// Looks up where a marker stands and which picture suits its state. A bad index returns -1 with
// row and column -1. A state outside the picture set still returns 0 but yields picture 0, which
// DrawMarker skips.
int keo_draw::GetMarker(int index, int16_t& row, int16_t& column, int16_t& picture) const
{
    if (index < 0 || index >= kMarkerRows) {
        row = -1;
        column = -1;
        picture = 0;
        return -1;
    }
    const ScreenMarker& marker = markers_[static_cast<size_t>(index)];
    row = marker.row;
    column = marker.column;
    const bool known = marker.state >= 0 && marker.state < static_cast<int>(marker.picture.size());
    picture = known ? marker.picture[static_cast<size_t>(marker.state)] : int16_t{0};
    return 0;
}

// Recomputes the table that DrawSourceMarkers and DrawPositionReadout draw from. Without the
// readout inputs the previous entries stay as they are.
void keo_draw::UpdateMarkers()
{
    if (!HasReadoutInputs())
        return;
    for (int source = 0; source < static_cast<int>(kSourceCount); ++source)
        UpdateSourceMarker(source);
    for (size_t i = 0; i < kTriggerMarkerSources.size(); ++i)
        UpdateTriggerMarker(kFirstTriggerMarker + static_cast<int>(i), kTriggerMarkerSources[i]);
}

// Turns a source's vertical position into a row, column and picture state. The mapping depends on
// the view: fixed rows in XY mode and zoom, otherwise the window that the state reports for the
// source.
void keo_draw::UpdateSourceMarker(int source)
{
    const int position = inputs_.vertical->GetChPos(source);
    int state = 0;
    // Rows grow downwards, so a positive offset from the centre is subtracted from the row further
    // on and moves the marker up.
    int offset = position - kCentrePosition;
    if (position < kPosLow) {
        state = 2;
        // The fixed offset replaces the real distance, so a trace far below the screen can't carry
        // its marker along.
        offset = -87;
    } else if (position > kPosHigh) {
        state = 1;
        offset = 88;
    }
    const bool xy = view_.timeBaseMode != 0;
    int row = 0;
    int column = kMarkerColumn;
    if (xy || view_.zoom != 0) {
        // The cast truncates towards zero: the upper offset of 88 gives 123 and row 178, the lower
        // one of -87 gives -121 and row 422.
        row = 301 - static_cast<int>(1.4 * offset);
        if (xy && source == kCh1) {
            // In XY mode CH1 runs horizontally, so the state set from the vertical limits is
            // replaced. Within the limits the marker uses picture entry 2, and beyond them entries
            // 3 and 4.
            state = position < kPosLow ? 3 : position > kPosHigh ? 4 : 2;
            // The offset now moves the column and the row keeps the value computed above. With the
            // cursors off, an offset of 88 gives 123.2 + 400 - 5, cut to column 518.
            column = static_cast<int>(1.4 * offset + (view_.cursorOn ? 190 : 400) - 5);
        } else if (xy) {
            column = view_.cursorOn ? kMarkerColumn : 235;
        }
    } else {
        int16_t centre = 0;
        int16_t height = 0;
        state_->GetSourceWindow(source, &centre, &height);
        // Multiplying before dividing keeps the precision of the integers: an offset of 50 in a
        // window 400 high moves the marker up by 100 rows.
        row = centre - 5 - offset * height / 200;
    }
    if (view_.SplitMultiScope() && source == kCh2)
        row += kSplitCh2Shift;
    ScreenMarker& marker = markers_[static_cast<size_t>(source)];
    marker.row = static_cast<int16_t>(row);
    marker.column = static_cast<int16_t>(column);
    marker.state = static_cast<int16_t>(state);
}

// Places a trigger marker by the pixel of the source's trigger position. The row is fixed, and
// only the column and the state depend on the position.
void keo_draw::UpdateTriggerMarker(int marker, int source)
{
    const int pixel = inputs_.horizontal->GetTrigPx(source);
    // Both conditions are needed: the trace gets the narrower horizontal scale only when an FFT
    // view is on and the screen is split.
    const bool fftSplit = view_.fftView != 0 && state_->GetFftSplitScreen() != 0;
    ScreenMarker& row = markers_[static_cast<size_t>(marker)];
    row.row = kTriggerMarkerRow;
    if (pixel < 13) {
        row.state = 1;
        row.column = fftSplit ? 412 : 62;
    } else if (pixel > 685) {
        row.state = 2;
        row.column = 736;
    } else {
        row.state = 0;
        // The split layout halves the scale. Pixels 13 to 685 land on columns 58 to 730 in the
        // full layout and on 401 to 737 in the split one.
        row.column = static_cast<int16_t>(fftSplit ? 395 + pixel / 2 : 45 + pixel);
    }
}

// A negative columnOverride keeps the stored column. Picture 0 stands for no picture, so table
// rows without pictures and unknown states draw nothing.
void keo_draw::DrawMarker(int index, int rowShift, int layer, int columnOverride)
{
    int16_t row = 0;
    int16_t column = 0;
    int16_t picture = 0;
    if (GetMarker(index, row, column, picture) == 0 && picture > 0)
        DrawPicture(row + rowShift, columnOverride < 0 ? column : columnOverride, static_cast<uint32_t>(picture),
                    layer);
}

// Writes the horizontal offset of the active acquisition, then the trigger markers of the shown
// sources. UpdateMarkers has to run first for the markers to match the current position.
void keo_draw::DrawPositionReadout()
{
    if (!HasReadoutInputs())
        return;
    const int acquisition = ActiveAcquisition();
    const std::string text = readout_text::HorizontalOffsetText(inputs_.horizontal->GetHorizOffset(acquisition));
    SetFontSize(4);
    const uint32_t colour = state_->IsMultiScope() ? readout::ChannelColour(acquisition) : readout::kTextColour;
    readout::DrawTextCentred(*this, 5, 272, text, colour, 1);

    const bool xy = view_.timeBaseMode != 0;
    // This condition holds back the markers only, since the offset text has been drawn by now.
    // Independent mode hides them unless roll mode is on.
    const bool hidden = view_.fftView == 2 || view_.factoryMode == 3 || xy ||
                        (view_.fftView == 4 && view_.mathIsFft) ||
                        (state_->GetIndependentMode() != 0 && state_->GetRollMode() == 0);
    if (hidden)
        return;
    for (size_t i = 0; i < kTriggerMarkerSources.size(); ++i) {
        if (!readout::Shown(view_.sourceMask, kTriggerMarkerSources[i]))
            continue;
        const int marker = kFirstTriggerMarker + static_cast<int>(i);
        DrawMarker(marker, 0, 1);
        // In zoom the same marker is drawn a second time, 132 rows lower, from the one table
        // entry.
        if (view_.zoom != 0)
            DrawMarker(marker, kZoomMarkerShift, 1);
    }
}

// Draws the position markers from the table that UpdateMarkers fills, choosing them by the source
// mask except where an FFT view singles out one channel.
void keo_draw::DrawSourceMarkers()
{
    if (!HasReadoutInputs())
        return;
    // A spectrum in FFT views 1 and 3 takes the graticule's left edge; its sources' markers
    // stand at the spectrum's edge instead.
    if (view_.mathIsFft && (view_.fftView == 1 || view_.fftView == 3)) {
        constexpr int kFftMarkerColumn = 401;
        const int active = state_->GetActiveCh();
        // When the active channel is CH1 or CH2, its marker stands alone and the source mask isn't
        // asked. With another source active, both channels are candidates and the mask decides.
        if (active == kCh1 || active == kCh2) {
            DrawMarker(active, 0, 1, kFftMarkerColumn);
            return;
        }
        for (int source : {kCh1, kCh2})
            if (readout::Shown(view_.sourceMask, source))
                DrawMarker(source, 0, 1, kFftMarkerColumn);
        return;
    }
    for (int source : kPositionMarkerSources)
        if (readout::Shown(view_.sourceMask, source))
            DrawMarker(source, 0, 1);
}
