#pragma once
// A prompt box as DrawPrompt draws it over a black screen, and how far a screen dump's pixels
// at its place are from it: a prompt on the instrument's screen found by its pixels.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/prompts/prompt_messages.h"
#include "framework/prompts/prompt_table.h"
#include "support/png_image.h"
#include "support/screen_text_rig.h"

// Rows 380..411 of the box's columns.
struct PromptBox {
    static constexpr int kRow = 380;
    static constexpr int kRows = 32;
    int firstCol = 0;
    int cols = 0;
    std::vector<uint32_t> pixels;  // kRows x cols
};

inline PromptBox ReferencePromptBox(ScreenTextRig& rig, int16_t promptId, const std::u16string& text)
{
    constexpr int kFrameLayer = 1;
    const int width = rig.WideWidth(2, text.c_str());
    PromptBox box{370 - (width + 35) / 2, width + 75, {}};
    rig.ClearLayer(kFrameLayer);
    rig.Drawer().DrawPrompt(PromptView{promptId, static_cast<uint16_t>(kPromptTable[promptId].icon), text.c_str()});
    const uint32_t* layer = rig.Drawer().GetBuffer(kFrameLayer);
    for (int row = PromptBox::kRow; row < PromptBox::kRow + PromptBox::kRows; ++row)
        for (int col = box.firstCol; col < box.firstCol + box.cols; ++col)
            box.pixels.push_back(layer[row * keo_draw::kColumns + col] & 0xFFFFFF);
    return box;
}

// The pixels of the dump that differ from the reference box; -1 for a dump that failed.
// Anti-aliased text may differ by a step of rounding.
inline int PromptBoxDifferences(const RgbImage& screen, const PromptBox& box)
{
    constexpr int kChannelTolerance = 2;
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > kChannelTolerance)
                return false;
        return true;
    };
    if (!screen.error.empty() || screen.width != keo_draw::kColumns)
        return -1;
    int differences = 0;
    for (int r = 0; r < PromptBox::kRows; ++r)
        for (int c = 0; c < box.cols; ++c)
            if (!near(screen.Pixel(static_cast<uint32_t>(PromptBox::kRow + r), static_cast<uint32_t>(box.firstCol + c)),
                      box.pixels[static_cast<size_t>(r * box.cols + c)]))
                ++differences;
    return differences;
}
