#pragma once
// Colours and text placement shared by the readouts and the menu widgets.

#include <cstdint>
#include <string_view>

#include "framework/draw/draw.h"

namespace readout {

inline constexpr uint32_t kTextColour = 0xE6E6E6;
inline constexpr uint32_t kWhite = 0xFFFFFF;
inline constexpr uint32_t kGrey = 0x555555;
inline constexpr uint32_t kValueColour = 0x3399FF;
inline constexpr uint32_t kCh1Colour = 0xFFCC00;
inline constexpr uint32_t kCh2Colour = 0x00CCCC;
inline constexpr uint32_t kMathColour = 0xFF0000;
inline constexpr uint32_t kRefAColour = 0xB0B000;
inline constexpr uint32_t kRefBColour = 0x00A4A4;

// The colour of acquisition 0 or 1 in MultiScope, and of trigger sources 0 and 1 (others
// get the text colour).
inline uint32_t ChannelColour(int index)
{
    return index == 0 ? kCh1Colour : index == 1 ? kCh2Colour : kTextColour;
}

inline bool Shown(int mask, int source) { return (mask >> source & 1) != 0; }

// Narrow text centred on a column or ending at one; the end column, or -1.
int DrawTextCentred(Draw& draw, int row, int centre, std::string_view text, uint32_t colour, int layer);
int DrawTextRightAligned(Draw& draw, int row, int right, std::string_view text, uint32_t colour, int layer);
int DrawWideTextCentred(Draw& draw, int row, int centre, const char16_t* text, uint32_t colour, int layer);
int DrawWideTextRightAligned(Draw& draw, int row, int right, const char16_t* text, uint32_t colour, int layer);

}  // namespace readout
