// Mirrors menu items of the pages into the 16-bit fields bound to them.

#include <array>

#include "core/state/menu_value_source.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"

namespace sf = state_field;
namespace vf = vertical_field;

namespace {

// Copies menu item values into the state block when a page is synchronised. One table binds items
// to fields that exist once per channel, with the page choosing the channel; the other binds a
// page and item directly to a field. SyncMenuToRunInfo walks both tables for the given page and
// reads the values through menus_.
struct ChannelPage {
    int pageId;
    size_t source;
};
constexpr std::array<ChannelPage, 2> kChannelPages{{{6, 0}, {7, 1}}};

// Item of a channel page: field of that channel's vertical record.
struct ChannelItemMirror {
    int itemIndex;
    LeField<int16_t> field;
};
constexpr std::array<ChannelItemMirror, 6> kChannelItemMirror{{
    {0, vf::kCoupling},
    {1, vf::kBandwidthLimit},
    {2, vf::kVernier},
    {15, vf::kProbeCode},
    {3, vf::kInvertSetting},
    {17, vf::kUnit},
}};

// Item of another page: field of the state block.
struct StateItemMirror {
    int pageId;
    int itemIndex;
    // A bare offset carries no type, and the copy writes two bytes at it, so a field listed here
    // must be 16 bits wide.
    size_t fieldOffset;
};
constexpr std::array<StateItemMirror, 10> kStateItemMirror{{
    {9, 0, sf::kAcqMode.offset},
    {9, 2, sf::kMemDepthCode.offset},
    {9, 1, sf::kAvgCountCode.offset},
    {10, 0, sf::kDisplayFormat.offset},
    {10, 1, sf::kGridType.offset},
    {10, 5, sf::kDisplayItem5.offset},
    {11, 0, sf::kTimeBaseMode.offset},
    {11, 1, sf::kZoomOn.offset},
    {12, 77, sf::kFftWords.At(2).offset},
    {16, 2, sf::kLanguageIndex.offset},
}};

}  // namespace

// The item range is ignored: a call copies each bound item of the page. The result is -1 without a
// menu source or without items on the page, and 0 otherwise, even if no item is bound.
int SysRunState::SyncMenuToRunInfo(int pageId, int /*firstItem*/, int /*lastItem*/)
{
    if (!menus_ || !menus_->HasMenuItems(pageId))
        return -1;
    // An item without a value leaves its field alone. Otherwise the low 16 bits are stored: -1
    // becomes 0xFFFF, which a signed field reads as -1 again.
    const auto mirror = [&](int itemIndex, size_t offset) {
        if (const std::optional<int32_t> value = menus_->ItemValue(pageId, itemIndex))
            StoreLe<uint16_t>(Bytes(), offset, static_cast<uint16_t>(*value));
    };
    // Page 7 with item 15, for example, ends in the probe code of source 1.
    for (const ChannelPage& page : kChannelPages)
        if (page.pageId == pageId)
            for (const ChannelItemMirror& row : kChannelItemMirror)
                mirror(row.itemIndex, InVerticalRecord(page.source, row.field).offset);
    for (const StateItemMirror& row : kStateItemMirror)
        if (row.pageId == pageId)
            mirror(row.itemIndex, row.fieldOffset);
    return 0;
}
