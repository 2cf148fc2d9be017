#pragma once
// The Trigger page's soft-key column as the screen shows a page of it, made by the drawer
// from the English menu file of the working directory, to find that page in a screen dump.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "framework/menu/menu_model.h"
#include "support/png_image.h"
#include "support/screen_text_rig.h"
#include "trigger/page/trigger_page.h"

// Below the frame's top two rows and left of its right edge, which the screen composition
// draws over the menu layer.
struct TriggerMenuColumn {
    static constexpr int kFirstRow = 2;
    static constexpr int kLeft = 667;
    static constexpr int kEnd = 799;
    std::vector<uint32_t> pixels;
};

// The column of the page that holds `itemId`.
inline TriggerMenuColumn DrawnTriggerMenuColumn(ScreenTextRig& rig, const std::filesystem::path& workDir, int32_t itemId)
{
    constexpr int kMenuLayer = 4;
    std::unique_ptr<MenuBlock> block = MakeTriggerMenuBlock();
    MenuModel menu;
    menu.LoadMenuFile((workDir / "Data/Menu/English/TriggerEnglish.txt").c_str(), block.get());
    menu.SetPage(itemId);
    rig.ClearLayer(kMenuLayer);
    rig.Drawer().DrawSoftKeyMenu(0, &menu);
    const uint32_t* layer = rig.Drawer().GetBuffer(kMenuLayer);
    TriggerMenuColumn column;
    for (int row = TriggerMenuColumn::kFirstRow; row < keo_draw::kRows; ++row)
        for (int col = TriggerMenuColumn::kLeft; col < TriggerMenuColumn::kEnd; ++col)
            column.pixels.push_back(layer[row * keo_draw::kColumns + col] & 0xFFFFFF);
    return column;
}

// The pixels of the dump's soft-key column that differ from `expected`; all of them for a
// dump that failed.
inline size_t TriggerMenuColumnDifferences(const RgbImage& screen, const TriggerMenuColumn& expected)
{
    if (!screen.error.empty() || screen.width != keo_draw::kColumns)
        return expected.pixels.size();
    size_t differences = 0;
    size_t index = 0;
    for (int row = TriggerMenuColumn::kFirstRow; row < keo_draw::kRows; ++row)
        for (int col = TriggerMenuColumn::kLeft; col < TriggerMenuColumn::kEnd; ++col, ++index)
            differences += screen.Pixel(static_cast<uint32_t>(row), static_cast<uint32_t>(col)) != expected.pixels[index] ? 1 : 0;
    return differences;
}
