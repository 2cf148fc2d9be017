// The generated CH1 and CH2 menu files fit their pages in every language.

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "framework/menu/menu_file_check.h"
#include "pages/channel/channel_menu.h"

namespace {

namespace ci = channel_item;
namespace co = channel_options;

// Builds the menu block of one channel layout and passes it to the shared file check with the
// option count each list item must have. The seven `ci` items carry one number for both channels,
// while the last four take theirs from the layout.
void ExpectChannelFilesFit(const ChannelLayout& layout)
{
    const ChannelItems& it = layout.items;
    // Both unit items, the voltage one and the current one, are held to the same count, co::kUnit.
    const std::array<ExpectedOptionCount, 11> lists{{
        {ci::kCoupling, co::kCoupling},
        {ci::kBwLimit, co::kBwLimit},
        {ci::kVernier, co::kVernier},
        {ci::kInvert, co::kInvert},
        {ci::kVoltProbeType, co::kProbeType},
        {ci::kVoltProbe, co::kVoltProbe},
        {ci::kVoltUnit, co::kUnit},
        {it.currentProbe, co::kCurrentProbe},
        {it.currentUnit, co::kUnit},
        {it.labelEnable, co::kLabelEnable},
        {it.lib, co::kLib},
    }};
    const std::unique_ptr<MenuBlock> block = MakeChannelBlock(layout);
    ExpectMenuFilesFit(SCOPE_DATA_DIR, std::string(layout.menuFile), *block, lists);
}

TEST(ChannelMenuFilesTest, Ch1FitsInEveryLanguage) { ExpectChannelFilesFit(kCh1Layout); }

TEST(ChannelMenuFilesTest, Ch2FitsInEveryLanguage) { ExpectChannelFilesFit(kCh2Layout); }

}  // namespace
