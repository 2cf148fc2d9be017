// Mirroring menu items into the fields bound to them.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/state/menu_value_source.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "sys_run_state_fixture.h"

namespace {

// Every item of a registered page reads 0x0100 + its index; one page has no item 2.
class FakeMenus final : public MenuValueSource {
public:
    bool HasMenuItems(int pageId) const override { return pages.contains(pageId); }
    std::optional<int32_t> ItemValue(int pageId, int itemIndex) const override
    {
        if (!pages.contains(pageId) || (pageId == pageWithoutItem2 && itemIndex == 2))
            return std::nullopt;
        // Both bytes of the value carry information: item 15 gives 0x010F, stored as 0x0F, 1. A
        // write of one byte only, or with the bytes swapped, therefore differs, and no value can
        // be mistaken for a cleared field.
        return 0x0100 + itemIndex;
    }

    std::set<int> pages{0, 6, 7, 9, 10, 11, 12, 13, 16};
    int pageWithoutItem2 = -1;
};

struct Written {
    size_t offset;
    int itemIndex;
};

struct SyncCase {
    int pageId;
    std::vector<Written> fields;
};

// The expected record starts from zeros and gets only the listed fields, so the comparison of all
// bytes also catches a write to a field that is not bound to the page. Pages 6 and 7 use the same
// items for the records of channels 0 and 1.
TEST_F(SysRunStateTest, EachPageMirrorsItsBoundItemsIntoTheirFields)
{
    const size_t ch1 = VerticalRecordOffset(0);
    const size_t ch2 = VerticalRecordOffset(1);
    const std::vector<SyncCase> cases{
        {6, {{ch1 + 2, 0}, {ch1 + 10, 1}, {ch1 + 48, 2}, {ch1 + 34, 15}, {ch1 + 8, 3}, {ch1 + 4, 17}}},
        {7, {{ch2 + 2, 0}, {ch2 + 10, 1}, {ch2 + 48, 2}, {ch2 + 34, 15}, {ch2 + 8, 3}, {ch2 + 4, 17}}},
        {9, {{34, 0}, {36, 2}, {38, 1}}},
        {10, {{50, 0}, {56, 1}, {58, 5}}},
        {11, {{52, 0}, {882, 1}}},
        {12, {{1356, 77}}},
        {16, {{1008, 2}}},
        {13, {}},
        {0, {}},
    };
    FakeMenus menus;
    state_.BindMenuValues(&menus);
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(c.pageId);
        *info_ = _SysRunInfo{};
        // Pages 13 and 0 have items but no bound fields; they still return 0 and leave the record
        // as it was.
        EXPECT_EQ(state_.SyncMenuToRunInfo(c.pageId), 0);
        _SysRunInfo expected{};
        for (const Written& w : c.fields)
            PutBytes(expected, w.offset, {static_cast<uint8_t>(w.itemIndex), 1});
        EXPECT_EQ(info_->bytes, expected.bytes) << "differs at " << DifferingOffsets(*info_, expected);
    }
}

// Page 9 mirrors items 0, 1 and 2, none of which lies in the range 5 to 6, so equal records show
// that the range has no effect.
TEST_F(SysRunStateTest, MenuSyncIgnoresTheItemRange)
{
    FakeMenus menus;
    state_.BindMenuValues(&menus);
    EXPECT_EQ(state_.SyncMenuToRunInfo(9, 0, 151), 0);
    const _SysRunInfo whole = *info_;
    *info_ = _SysRunInfo{};
    EXPECT_EQ(state_.SyncMenuToRunInfo(9, 5, 6), 0);
    EXPECT_EQ(info_->bytes, whole.bytes);
}

TEST_F(SysRunStateTest, MenuSyncRefusesAMissingPageAndSkipsAMissingItem)
{
    EXPECT_EQ(state_.SyncMenuToRunInfo(9), -1);  // nothing bound yet

    FakeMenus menus;
    menus.pages.erase(10);
    menus.pageWithoutItem2 = 9;
    state_.BindMenuValues(&menus);
    EXPECT_EQ(state_.SyncMenuToRunInfo(10), -1);
    EXPECT_EQ(info_->bytes, _SysRunInfo{}.bytes);

    // Item 2 of page 9 feeds this field. With the item missing, the preset 3 must survive while
    // items 0 and 1 are still mirrored.
    Store(info_->bytes, state_field::kMemDepthCode, int16_t{3});
    EXPECT_EQ(state_.SyncMenuToRunInfo(9), 0);
    EXPECT_EQ(state_.GetMemDepth(), 3);
    EXPECT_EQ(state_.GetAcqMode(), 0x0100);
    EXPECT_EQ(state_.GetAvgCount(nullptr), -1);
    int16_t avg = 0;
    state_.GetAvgCount(&avg);
    EXPECT_EQ(avg, 0x0101);
}

}  // namespace
