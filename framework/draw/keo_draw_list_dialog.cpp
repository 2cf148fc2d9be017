// The numbered list dialog: up to ten entries in two columns of five.

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/draw/keo_draw.h"
#include "framework/draw/readout_layout.h"
#include "framework/draw/readout_texts.h"

namespace {

// FittedName compares what fits with the full length, so this limit and the ten rows below are the
// only bounds on what the dialog shows.
constexpr int kShownEntries = 10;
constexpr int kEntriesPerColumn = 5;
constexpr int kNameWidth = 130;
constexpr int kLogicalNarrowFont = 5;
constexpr std::string_view kEllipsis = "...";

// The name, cut with an ellipsis so that it stays within the width.
std::string FittedName(const Draw& draw, const ListDialogName& name)
{
    // The name sits in a fixed-size array, and strnlen stops at its end even when the characters
    // fill it without a terminating zero.
    const std::string full(name.data(), strnlen(name.data(), name.size()));
    if (draw.FitTextLength(Draw::kNarrowText, full.c_str(), kNameWidth) >= static_cast<int>(full.size()))
        return full;
    // The ellipsis takes its width out of the limit first, so that the shortened name and the dots
    // together stay within kNameWidth.
    const int room = kNameWidth - draw.TextWidth(Draw::kNarrowText, std::string(kEllipsis).c_str());
    // A negative fit would turn into a huge length in the cast to size_t, hence the floor of zero,
    // which leaves the dots alone.
    const int kept = std::max(draw.FitTextLength(Draw::kNarrowText, full.c_str(), room), 0);
    return full.substr(0, static_cast<size_t>(kept)) + std::string(kEllipsis);
}

}  // namespace

// Draws the frame, the title and the dividing line, then the entries from list.firstShown on until
// ten are drawn or the list ends.
void keo_draw::DrawListDialog(int row, int col, const char16_t* title, const ListDialogRecord& list)
{
    SelectFont(kLogicalNarrowFont);
    SetWideFontSize(1);
    DrawPicture(row, col, 159, 1);
    int width = 0;
    int height = 0;
    // The title is centred on the frame picture, so it is left out when the picture's size can't
    // be had.
    if (title != nullptr && GetPictureSize(159, &width, &height) == 0)
        readout::DrawWideTextCentred(*this, row + 35, col + width / 2, title, readout::kWhite, 1);
    DrawLine(row + 62, col + 220, row + 192, col + 220, readout::kWhite, 1);

    // The count comes from the record and is capped at the size of the names array, which keeps
    // every index below in range.
    const int available = std::min<int>(list.count, static_cast<int>(list.names.size()));
    const int first = std::max<int>(list.firstShown, 0);
    for (int k = 0; k < kShownEntries && first + k < available; ++k) {
        const int index = first + k;
        // The first column fills before the second: k = 7 gives x = col + 235 and y = row + 112,
        // the third line of the second column.
        const int x = col + 15 + 220 * (k / kEntriesPerColumn);
        const int y = row + 62 + 25 * (k % kEntriesPerColumn);
        DrawPicture(y, x, index == list.selected ? 160 : 161, 1);
        DrawText(y - 3, x + 20, FittedName(*this, list.names[static_cast<size_t>(index)]).c_str(),
                 readout::kTextColour, 1);
        // Entries are numbered from 1 by their place in the whole list, so the numbers run on when
        // the list is scrolled.
        DrawText(y - 3, x + 175, readout_text::Format("%d", index + 1).c_str(), readout::kTextColour, 1);
    }
}
