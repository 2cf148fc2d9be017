/*
 * Turns a centre or right-edge column into the left column that drawing starts from, by measuring
 * the text in the font it is then drawn in. With centre 100 and a width of 31, text starts at 100
 * - 15 = 85.
 */
#include "framework/draw/readout_layout.h"

#include <string>

namespace readout {

int DrawTextCentred(Draw& draw, int row, int centre, std::string_view text, uint32_t colour, int layer)
{
    // A string_view need not end in a zero, which the C string calls rely on.
    const std::string line(text);
    return draw.DrawText(row, centre - draw.TextWidth(Draw::kNarrowText, line.c_str()) / 2, line.c_str(), colour,
                         layer);
}

int DrawTextRightAligned(Draw& draw, int row, int right, std::string_view text, uint32_t colour, int layer)
{
    const std::string line(text);
    return draw.DrawText(row, right - draw.TextWidth(Draw::kNarrowText, line.c_str()), line.c_str(), colour, layer);
}

int DrawWideTextCentred(Draw& draw, int row, int centre, const char16_t* text, uint32_t colour, int layer)
{
    // Checked before the text is measured.
    if (text == nullptr)
        return -1;
    return draw.DrawWideText(row, centre - draw.TextWidth(Draw::kWideText, text) / 2, text, colour, layer);
}

int DrawWideTextRightAligned(Draw& draw, int row, int right, const char16_t* text, uint32_t colour, int layer)
{
    if (text == nullptr)
        return -1;
    return draw.DrawWideText(row, right - draw.TextWidth(Draw::kWideText, text), text, colour, layer);
}

}  // namespace readout
