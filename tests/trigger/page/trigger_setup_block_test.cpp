// The "TASK-TRIGGER" settings block: what a save holds and what a load takes or refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/tasks/settings_block.h"
#include "platform/le_bytes.h"
#include "trigger/page/trigger_page_fixture.h"

namespace {

namespace item = trigger_item;
namespace type = trigger_type;

// Saves and loads the trigger settings as one block of bytes and checks both directions. The block
// is the tag, then the item values at eight bytes each in item order, then the four-byte duration
// word and two closing bytes. Tests take a block from Save, alter chosen bytes with Put and hand
// it to Load, then look at the items, the trigger record or a second save. A load must take the
// whole block or leave the settings as they were.
constexpr std::string_view kTag = "TASK-TRIGGER\r\n";
// Comes to 3192 bytes. The value of item n starts at kTag.size() + n * 8.
constexpr size_t kValueBytes = 57 * 7 * 8;
// 14 + 3192 + 4 + 2 = 3212 bytes. A change to the layout breaks this total and the offsets used
// below.
constexpr size_t kBlockBytes = kTag.size() + kValueBytes + 4 + 2;

// A value into a saved block, where it fits.
template <typename T>
void Put(std::vector<uint8_t>& block, size_t at, T value)
{
    // A failed ASSERT leaves only this function, so the caller goes on with the block unchanged,
    // and the test is still marked as failed.
    ASSERT_LE(at + sizeof(T), block.size());
    // Writes the low byte first, whatever the byte order of the host.
    for (size_t i = 0; i < sizeof(T); ++i)
        block[at + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

class TriggerSetupBlockTest : public TriggerPageTest {
protected:
    // The buffer is larger than the 3212 bytes needed. The page reports in offset how much it
    // wrote, and the buffer is cut to that length so that blocks can be compared as a whole.
    std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> buffer(8192);
        TaskMessage msg{};
        msg.transfer.mode = kSetupSave;
        msg.transfer.buffer = buffer;
        Locked([&] { Page().SaveLoadSetup(&msg); });
        EXPECT_EQ(msg.transfer.status, 0);
        buffer.resize(msg.transfer.offset);
        return buffer;
    }
    // Takes the block by value, so the caller's bytes stay as they are and can be loaded or
    // compared again. Mode 1 loads, and the returned status is 0 or -1 in the cases here.
    int32_t Load(std::vector<uint8_t> block)
    {
        TaskMessage msg{};
        msg.transfer.mode = 1;
        msg.transfer.size = static_cast<uint32_t>(block.size());
        msg.transfer.buffer = block;
        Locked([&] { Page().SaveLoadSetup(&msg); });
        return msg.transfer.status;
    }
};

TEST_F(TriggerSetupBlockTest, ASavedBlockLoadsBackToTheSameBytes)
{
    Choose(type::kSlope);
    Set(item::kSlopePolarity, 1);
    const std::vector<uint8_t> saved = Save();
    ASSERT_EQ(saved.size(), kBlockBytes);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(kTag.size())), kTag);
    // The type is the first value after the tag.
    EXPECT_EQ(LoadLe<uint64_t>(saved, kTag.size()), static_cast<uint64_t>(type::kSlope));

    // Moves away from slope first, otherwise the load would have nothing to bring back.
    Choose(type::kPulse);
    EXPECT_EQ(Load(saved), 0);
    EXPECT_EQ(Value(item::kType), static_cast<uint32_t>(type::kSlope));
    EXPECT_EQ(Field(state_field::kTrigType), type::kSlope);
    // Saving again compares every item and the duration word at once.
    EXPECT_EQ(Save(), saved);
}

TEST_F(TriggerSetupBlockTest, TheDurationWordComesBackWithTheBlock)
{
    std::vector<uint8_t> saved = Save();
    // Each channel takes three bits, CH1 in the lowest: code 1 for CH1 and code 0 for CH2 give the
    // word 1.
    Put<uint32_t>(saved, kTag.size() + kValueBytes, 0x01 | 0x00 << 3);  // CH1 low, CH2 high
    EXPECT_EQ(Load(saved), 0);
    EXPECT_EQ(Page().DurationPattern(), 0x01u);
}

TEST_F(TriggerSetupBlockTest, ABadBlockChangesNothing)
{
    // The saved block holds window while the instrument is on pulse, so a load that stops halfway
    // after taking the type would show.
    Choose(type::kWindow);
    const std::vector<uint8_t> saved = Save();
    Choose(type::kPulse);
    const std::vector<uint8_t> before = Save();

    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int32_t status;
    };
    std::vector<uint8_t> typeOutOfList = saved;
    Put<uint64_t>(typeOutOfList, kTag.size(), 17);
    std::vector<uint8_t> modeOutOfList = saved;
    Put<uint64_t>(modeOutOfList, kTag.size() + item::kMode * 8, 3);
    std::vector<uint8_t> badDurationWord = saved;
    // 7 fills the three bits of CH1 with a code that is not in the list.
    Put<uint32_t>(badDurationWord, kTag.size() + kValueBytes, 7);
    // Has the right length but no tag. Such a block is passed over with status 0, as it is no
    // error, and changes nothing.
    std::vector<uint8_t> other(saved.size(), 'x');
    const Case cases[] = {
        {"no tag", other, 0},
        {"cut short", std::vector<uint8_t>(saved.begin(), saved.end() - 3), -1},
        {"type out of its list", typeOutOfList, -1},
        {"mode out of its list", modeOutOfList, -1},
        {"duration code out of its list", badDurationWord, -1},
    };
    for (const Case& c : cases) {
        // Each case runs on the settings the refused one before it left, so the comparison with
        // the first save also catches a change that builds up.
        EXPECT_EQ(Load(c.block), c.status) << c.what;
        EXPECT_EQ(Value(item::kType), static_cast<uint32_t>(type::kPulse)) << c.what;
        EXPECT_EQ(Save(), before) << c.what;
    }
}

TEST_F(TriggerSetupBlockTest, LoadedBusItemsAreInUseOnlyForTheirCondition)
{
    struct Case {
        int32_t governing;
        uint32_t value;
        int32_t dependent;
        bool inUse;
    };
    // Pairs on both sides of a condition: RS232 data is in use for qualifier 3 but not for 2, and
    // the special baud rate only from entry 14, not 13.
    const Case cases[] = {
        {item::kRs232When, 3, item::kRs232Data, true},   {item::kRs232When, 2, item::kRs232Data, false},
        {item::kI2cWhen, 6, item::kI2cAddrHex, true},    {item::kI2cWhen, 5, item::kI2cAddrHex, false},
        {item::kI2cWhen, 5, item::kI2cDataHex, true},    {item::kSpiWhen, 1, item::kSpiDataLen, true},
        {item::kSpiWhen, 0, item::kSpiDataText, false},  {item::kCanWhen, 7, item::kCanDirection, true},
        {item::kCanWhen, 5, item::kCanDataText, false},  {item::kLinWhen, 6, item::kLinErrorKind, true},
        {item::kLinWhen, 3, item::kLinErrorKind, false}, {item::kRs232Baud, 14, item::kRs232SpecialBps, true},
        {item::kRs232Baud, 13, item::kRs232SpecialBps, false},
    };
    for (const Case& c : cases) {
        // The value goes in through a loaded block and not through the menu, so the load itself
        // has to refresh which items are in use.
        std::vector<uint8_t> block = Save();
        Put<uint64_t>(block, kTag.size() + static_cast<size_t>(c.governing) * 8, c.value);
        ASSERT_EQ(Load(block), 0);
        EXPECT_EQ(!menu_flag::Has(Menu().GetItemFlags(c.dependent), menu_flag::kHidden), c.inUse)
            << c.governing << " = " << c.value << ": " << c.dependent;
    }
}

}  // namespace
