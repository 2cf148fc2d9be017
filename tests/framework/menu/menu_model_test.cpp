// The core of a page's menu model: its block and the current menu page.

#include "framework/menu/menu_model.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>

#include "framework/tasks/page_rig.h"

namespace {

// Exercises how a menu model is bound to a block, how an item id selects the current page, and
// what leaving a page does to its item flags. The fixture initialises the model with an owner
// whose store pointer is null; tests that change pages set it later, which works because the model
// reads the owner through the pointer given to Init. Ids are page * 7 + slot throughout.
class MenuModelTest : public PageRig {
protected:
    MenuModelTest()
    {
        block_->lastPage = 5;
        menu_.Init(&owner_);
        menu_.BindBlock(block_.get());
    }

    MenuOwner owner_{&menuLock_, nullptr, nullptr};
    std::unique_ptr<MenuBlock> block_ = std::make_unique<MenuBlock>();
    MenuModel menu_;
};

TEST_F(MenuModelTest, WithoutABlockTheModelIsEmptyAndRefusesPages)
{
    MenuModel bare;
    EXPECT_TRUE(bare.IsEmpty());
    EXPECT_EQ(bare.GetBlock(), nullptr);
    EXPECT_EQ(bare.GetPage(), 0);
    EXPECT_EQ(bare.GetLastPage(), 0);
    EXPECT_EQ(bare.SetPage(7), -1);
    EXPECT_EQ(bare.FindItem(0), nullptr);

    EXPECT_FALSE(menu_.IsEmpty());
    EXPECT_EQ(menu_.GetBlock(), block_.get());
    EXPECT_EQ(menu_.GetLastPage(), 5);
    // Detaching makes the model empty again, while the block itself still belongs to the fixture.
    menu_.DetachBlock();
    EXPECT_TRUE(menu_.IsEmpty());
}

struct FlagsCase {
    uint64_t before;
    uint64_t after;
};

TEST_F(MenuModelTest, LeavingAPageClearsTheKnobMarkOfItsShownItemsFromTheirLowWord)
{
    owner_.params = params_.get();
    // A slot changes when bit 30 of its low word is set. For 0xC000'0010, clearing 0x10 leaves
    // 0xC000'0000, which is negative as a 32-bit value and so widens with ones. Without bit 30 the
    // full 64 bits stay as they were.
    const std::array<FlagsCase, kItemsPerMenuPage> leftPage{{
        {0x4000'0010, 0x4000'0000},
        {0xC000'0010, 0xFFFF'FFFF'C000'0000},  // bit 31 sign-extends into the high word
        {0x10'4000'0030, 0x4000'0020},          // the high word is dropped
        {0x10, 0x10},                           // not shown
        {0, 0},
        {0x10'0000'0010, 0x10'0000'0010},
        {0x10'0000'0000, 0x10'0000'0000},  // low word 0: an empty slot
    }};
    block_->currentPage = 1;
    for (size_t slot = 0; slot < leftPage.size(); ++slot)
        block_->pages[1].items[slot].flags = leftPage[slot].before;
    // The page being entered carries the same mark, to show that the clearing touches the page
    // being left and not the new one.
    block_->pages[2].items[0].flags = 0x4000'0010;

    // Id 17 is slot 3 of page 2, since 17 / 7 = 2; the return value is the page.
    EXPECT_EQ(menu_.SetPage(2 * 7 + 3), 2);

    EXPECT_EQ(menu_.GetPage(), 2);
    EXPECT_EQ(params_->GetU8(kParamMenuPage), 2);
    for (size_t slot = 0; slot < leftPage.size(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(block_->pages[1].items[slot].flags, leftPage[slot].after);
    }
    EXPECT_EQ(block_->pages[2].items[0].flags, 0x4000'0010u);
}

TEST_F(MenuModelTest, ItemIdsOutsideTheBlockChangeNothing)
{
    owner_.params = params_.get();
    block_->currentPage = 3;
    block_->pages[3].items[0].flags = 0x4000'0010;
    // Negative ids need their own check: integer division truncates toward zero, so -1 / 7 would
    // give page 0.
    for (const int32_t itemId : {-1, -7, INT32_MIN, kMenuItemCount, INT32_MAX}) {
        SCOPED_TRACE(itemId);
        EXPECT_EQ(menu_.SetPage(itemId), -1);
        EXPECT_EQ(menu_.FindItem(itemId), nullptr);
    }
    EXPECT_EQ(menu_.GetPage(), 3);
    EXPECT_EQ(block_->pages[3].items[0].flags, 0x4000'0010u);
    EXPECT_EQ(params_->GetU8(kParamMenuPage), 0xFF);  // a blank part
}

TEST_F(MenuModelTest, TheLastItemOfTheLastPageIsReachable)
{
    block_->pages[59].items[6].value = 42;
    ASSERT_NE(menu_.FindItem(kMenuItemCount - 1), nullptr);
    EXPECT_EQ(menu_.FindItem(kMenuItemCount - 1)->value, 42u);
    // The limit is the block's 60 pages and not lastPage, which is 5 here: id 419 gives page 59.
    EXPECT_EQ(menu_.SetPage(kMenuItemCount - 1), 59);
}

}  // namespace
