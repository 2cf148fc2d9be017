/*
 * Builds the menu of a channel page from one table of rows that serves both channels, with item
 * numbers and parameter ids read from the layout. The channel is a template argument, so each
 * handler is a plain function that needs no stored page pointer. When a key arrives, that function
 * looks up the page bound to its channel and calls the member function on it. The finished block
 * belongs to the caller.
 */
#include "pages/channel/channel_menu.h"

#include <algorithm>
#include <string_view>

#include "acquisition/vertical/vertical_tables.h"
#include "framework/menu/menu_item_rows.h"
#include "pages/channel/channel_page.h"

namespace {

namespace ci = channel_item;

// Item kinds as the menu model and the soft-key column read their flags.
constexpr uint64_t kList = 0x20000006;
constexpr uint64_t kNumber = 0x20020072;
constexpr uint64_t kSubPage = 0x101;
constexpr uint64_t kButton = 0x1;
constexpr uint64_t kNextPage = 0x800000;
constexpr uint64_t kReturn = 0x1000000;

using Member = void (TaskForChannel::*)(KeyArg);

// The page is looked up at each key and not when the menu is built, so the block can exist before
// its page is bound. A key that comes while no page is bound is dropped. Call<1, &T::OnInvert>
// runs OnInvert on the CH2 page.
template <int Channel, Member Handler>
void Call(KeyArg key)
{
    if (TaskForChannel* page = BoundChannelPage(Channel))
        (page->*Handler)(key);
}

// Channel must equal l.channel. Otherwise the items would have one channel's numbers and
// parameters while their keys went to the other page.
template <int Channel>
std::unique_ptr<MenuBlock> Build(const ChannelLayout& l)
{
    const ChannelItems& it = l.items;
    const ChannelParams& p = l.params;
    using T = TaskForChannel;
    namespace co = channel_options;
    constexpr uint32_t kU8 = menu_storage::kU8;
    constexpr uint32_t kF64 = menu_storage::kF64;
    // The first field gives the item number, not the place in the table: numbers 8 to 12 have no
    // row, and on CH2 the label rows start at 28 while the current probe rows after them start at
    // 21. Items marked kItemNotStored have no parameter. Custom, Lib and Edit start hidden, and
    // Lib and Edit are shown by the label handlers when they apply. A last field, where given,
    // sets a start value other than the usual one, such as amperes for the current probe's unit.
    const MenuItemRow rows[] = {
        {ci::kCoupling, "Coupling", kList, kU8, co::kCoupling, p.coupling, Call<Channel, &T::OnCoupling>},
        {ci::kBwLimit, "BWLimit", kList, kU8, co::kBwLimit, p.bwLimit, Call<Channel, &T::OnBwLimit>},
        {ci::kVernier, "VoltsDiv", kList, kU8, co::kVernier, p.vernier, Call<Channel, &T::OnVernier>},
        {ci::kInvert, "Invert", kList, kU8, co::kInvert, p.invert, Call<Channel, &T::OnInvert>},
        {ci::kProbeSet, "ProbeSet", kSubPage, kU8, 0, kItemNotStored, Call<Channel, &T::OnProbeSet>},
        {ci::kLabelSet, "Label", kSubPage, kU8, 0, kItemNotStored, Call<Channel, &T::OnLabelSet>},
        {ci::kNext, "Next", kNextPage, kU8, 0, kItemNotStored, Call<Channel, &T::OnNext>},
        {ci::kBias, "BiasVoltage", kNumber, kU8, 0, kItemNotStored, Call<Channel, &T::OnBias>},
        {ci::kOffsetBack, "Back", kReturn, kU8, 0, kItemNotStored, Call<Channel, &T::OnBack>},
        {ci::kVoltProbeType, "ProbeType", kList, kU8, co::kProbeType, p.voltProbeType,
         Call<Channel, &T::OnVoltProbeType>},
        {ci::kVoltProbe, "Probe", kList, kU8, co::kVoltProbe, p.probe, Call<Channel, &T::OnVoltProbe>,
         kUnityProbeCode},
        {ci::kVoltCustom, "Custom", kNumber | menu_flag::kHidden, kF64, 0, kItemNotStored,
         Call<Channel, &T::OnVoltCustom>},
        {ci::kVoltUnit, "Unit", kList, kU8, co::kUnit, p.unit, Call<Channel, &T::OnVoltUnit>},
        {ci::kVoltBack, "Back", kReturn, kU8, 0, kItemNotStored, Call<Channel, &T::OnBack>},
        {it.labelEnable, "LabelEnable", kList, kU8, co::kLabelEnable, p.labelEnable, Call<Channel, &T::OnLabelEnable>},
        {it.lib, "Lib", kList | menu_flag::kHidden, kU8, co::kLib, p.lib, Call<Channel, &T::OnLib>},
        {it.edit, "Edit", kButton | menu_flag::kHidden, kU8, 0, kItemNotStored, Call<Channel, &T::OnEdit>},
        {it.labelBack, "Back", kReturn, kU8, 0, kItemNotStored, Call<Channel, &T::OnBack>},
        {it.del, "Del", kButton, kU8, 0, kItemNotStored, Call<Channel, &T::OnDel>},
        {it.ok, "Ok", kButton, kU8, 0, kItemNotStored, Call<Channel, &T::OnOk>},
        {it.keyboardBack, "Back", kReturn, kU8, 0, kItemNotStored, Call<Channel, &T::OnKeyboardBack>},
        {it.currentProbeType, "ProbeType", kList, kU8, co::kProbeType, p.currentProbeType,
         Call<Channel, &T::OnCurrentProbeType>},
        {it.currentProbe, "Probe", kList, kU8, co::kCurrentProbe, p.currentProbe, Call<Channel, &T::OnCurrentProbe>},
        {it.currentCustom, "Custom", kNumber | menu_flag::kHidden, kF64, 0, kItemNotStored,
         Call<Channel, &T::OnCurrentCustom>},
        {it.currentUnit, "Unit", kList, kU8, co::kUnit, p.currentUnit, Call<Channel, &T::OnCurrentUnit>,
         kUnitAmperes},
        {it.currentBack, "Back", kReturn, kU8, 0, kItemNotStored, Call<Channel, &T::OnBack>},
    };

    auto block = std::make_unique<MenuBlock>();
    // An index, not a count: six pages give 5.
    block->lastPage = kChannelMenuPages - 1;
    // The text has 11 characters, so copying 12 brings the terminating null along.
    std::copy_n("Unkonw Menu", 12, block->name);
    for (int page = 0; page < kChannelMenuPages; ++page) {
        // On CH1 this holds for pages 3 and 4, on CH2 for page 5 only. OnKeyboardPageKey hands
        // every key that is not a knob code to OnPageKey, so the channel key and the common tail
        // still work on these pages.
        const bool keyboardHandler =
            page == l.pages.keyboard || (l.keyboardHandlerOnLabelPage && page == l.pages.label);
        block->pages[static_cast<size_t>(page)].pageHandler =
            keyboardHandler ? Call<Channel, &T::OnKeyboardPageKey> : Call<Channel, &T::OnPageKey>;
    }
    FillMenuItems(*block, rows);
    return block;
}

}  // namespace

std::unique_ptr<MenuBlock> MakeChannelBlock(const ChannelLayout& layout)
{
    // Turns the run-time channel into a template argument. Any channel other than 0 gets the CH2
    // handlers, the same split as in LayoutOf.
    return layout.channel == 0 ? Build<0>(layout) : Build<1>(layout);
}
