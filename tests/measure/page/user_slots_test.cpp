// The five user slots: adding, removing, the oldest dropped, and the stored form.

#include <gtest/gtest.h>

#include "measure/engine/measure_vocabulary.h"
#include "measure/page/user_slots.h"

namespace {

// Adds, finds and removes measurements in the five user slots and checks that items, sources and
// mask stay in step. Filled slots are kept together from slot 0, so a removal or a sixth item
// moves the later ones down along with their sources. The slave takes part in a search only for
// items that measure between two channels. Each slot also has a packed 16-bit form, which is
// checked when it is decoded.
TEST(UserSlots, AddingTheSameItemForAnotherMasterTakesANewSlot)
{
    UserSlots slots;
    EXPECT_EQ(AddUserItem(slots, item::kPkPk, 0, 0), 0);
    EXPECT_EQ(AddUserItem(slots, item::kPkPk, 1, 0), 1);
    EXPECT_EQ(FindUserSlot(slots, item::kPkPk, 1, 3), 1);  // single-source: the slave does not count
    EXPECT_EQ(FindUserSlot(slots, item::kPkPk, 3, 0), -1);
    EXPECT_EQ(slots.mask, 0x3u);
    EXPECT_EQ(slots.sources[1], 0x0001);
}

TEST(UserSlots, ATwoSourceItemIsFoundOnlyWithItsSlave)
{
    UserSlots slots;
    AddUserItem(slots, item::kRiseDelay, 0, 1);
    EXPECT_EQ(FindUserSlot(slots, item::kRiseDelay, 0, 1), 0);
    EXPECT_EQ(FindUserSlot(slots, item::kRiseDelay, 0, 3), -1);
}

TEST(UserSlots, RemovingMovesTheLaterSlotsDown)
{
    UserSlots slots;
    for (const int id : {item::kMax, item::kMin, item::kFreq})
        AddUserItem(slots, id, 0, 0);
    RemoveUserSlot(slots, 0);
    EXPECT_EQ(slots.items[0], item::kMin);
    EXPECT_EQ(slots.items[1], item::kFreq);
    EXPECT_EQ(slots.items[2], kEmptyUserSlot);
    // The mask shrinks with the list: two items remain, so bits 0 and 1 are set.
    EXPECT_EQ(slots.mask, 0x3u);
}

TEST(UserSlots, ASixthItemDropsTheOldest)
{
    UserSlots slots;
    // Items 0 to 4 get masters 0, 1, 0, 1, 0. Once item 0 is dropped, slot 0 must hold item 1
    // together with its master 1.
    for (int id = 0; id < kUserSlots; ++id)
        AddUserItem(slots, id, id % 2, 0);
    EXPECT_EQ(AddUserItem(slots, item::kPhase, 0, 1), 4);
    EXPECT_EQ(slots.items[0], 1);
    EXPECT_EQ(slots.Master(0), 1);  // the sources moved with their items
    EXPECT_EQ(slots.items[4], item::kPhase);
    EXPECT_EQ(slots.Slave(4), 1);
    EXPECT_EQ(slots.mask, 0x1Fu);
}

TEST(UserSlots, TheStoredFormRoundTripsAndRefusesWhatDoesNotExist)
{
    UserSlots slots;
    AddUserItem(slots, item::kFrlf, 3, 1);
    const int16_t stored = StoredUserSlot(slots, 0);
    // The item takes the low 8 bits, the master the next 4 and the slave the top 4. The decoded
    // sources have another layout, with the master in the low byte, so master 3 and slave 1 give
    // 0x0103.
    EXPECT_EQ(stored, static_cast<int16_t>(item::kFrlf | 3 << 8 | 1 << 12));
    EXPECT_EQ(StoredUserSlot(slots, 1), -1);
    const std::optional<StoredSlot> back = DecodeStoredUserSlot(stored);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->item, item::kFrlf);
    EXPECT_EQ(back->sources, 0x0103);

    struct Case {
        int16_t stored;
        bool valid;
    };
    const Case cases[] = {
        {-1, false},
        {0x0005, true},
        {0x0024, false},                          // item 36
        {0x00FF, false},                          // item 255
        {0x0205, false},                          // master 2 has no source
        {static_cast<int16_t>(0xF005), false},    // slave 15
        {0x1305, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeStoredUserSlot(c.stored).has_value(), c.valid) << c.stored;
}

}  // namespace
