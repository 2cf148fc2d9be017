// Gathering the settings of every page into one block and loading them back.

#include "framework/tasks/settings_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "page_rig.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is seed + 7i modulo 256, so seed 1 gives 1, 8, 15 and so on. Neighbouring bytes differ by
// 7, which no two in a tag or a CR LF do, so neither can turn up inside a payload.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

// Spells out the expected layout without using the writer under test. A part is 9 bytes longer
// than its tag name and payload together: CH1 with 56 bytes takes 68.
Bytes Part(std::string_view tagName, const Bytes& payload)
{
    const std::string head = "TASK-" + std::string(tagName) + "\r\n";
    Bytes part(head.begin(), head.end());
    part.insert(part.end(), payload.begin(), payload.end());
    part.push_back('\r');
    part.push_back('\n');
    return part;
}

size_t CountOf(const Bytes& block, std::string_view text)
{
    size_t count = 0;
    for (auto at = block.begin();
         (at = std::search(at, block.end(), text.begin(), text.end())) != block.end(); ++at)
        ++count;
    return count;
}

// A page whose settings are a fixed payload; it remembers every payload it applied.
struct SettingsPage {
    std::string tagName;
    Bytes payload;
    std::vector<Bytes> applied;
};

class SettingsBlockTest : public PageRig {
protected:
    // Saving writes the payload as it is at that moment. In any other mode the handler looks for
    // its tag with a payload of the current size, so a test that swaps the payload between gather
    // and load has to keep its length.
    SettingsPage& AddSettingsPage(int32_t id, const char* tagName, Bytes payload)
    {
        SettingsPage& settings = settings_.emplace_back(SettingsPage{tagName, std::move(payload), {}});
        AddPage(id, tagName).onSaveLoad = [&settings](SetupTransfer& transfer) {
            if (transfer.mode == kSetupSave) {
                // The return value is dropped: a part that does not fit is reported through
                // transfer.status.
                WriteSettingsBlock(transfer, settings.tagName, settings.payload);
            } else if (const auto found =
                           FindSettingsPayload(transfer, settings.tagName, settings.payload.size())) {
                settings.applied.emplace_back(found->begin(), found->end());
            }
        };
        return settings;
    }

    // A deque, because handlers and tests keep references to its elements while more pages are
    // added; growing a vector could move them.
    std::deque<SettingsPage> settings_;
};

// Parts come out in the order of the settings list, which visits SYSTEM three times; listed ids
// without a page add nothing.
TEST_F(SettingsBlockTest, EveryListedPageAddsItsPartAndGetsItBackOnLoad)
{
    SettingsPage& system = AddSettingsPage(0, "SYSTEM", Pattern(300, 1));
    SettingsPage& ch1 = AddSettingsPage(6, "CH1", Pattern(56, 2));
    SettingsPage& ch2 = AddSettingsPage(7, "CH2", Pattern(112, 3));
    SettingsPage& display = AddSettingsPage(10, "DISPLAY", Pattern(56, 4));
    AddSettingsPage(17, "DEFAULT", Pattern(8, 5));  // not on the list

    const GatheredSettings gathered = GatherSettings(*tasks_);
    EXPECT_EQ(gathered.status, 0);
    Bytes expected;
    for (const Bytes& part : {Part("SYSTEM", system.payload), Part("CH1", ch1.payload), Part("CH2", ch2.payload),
                              Part("SYSTEM", system.payload), Part("DISPLAY", display.payload),
                              Part("SYSTEM", system.payload)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(gathered.block, expected);

    const Bytes savedSystem = system.payload;
    const Bytes savedCh2 = ch2.payload;
    system.payload = Pattern(300, 9);  // what the pages hold now is not what gets applied
    ch2.payload = Pattern(112, 9);
    EXPECT_EQ(LoadSettings(*tasks_, gathered.block), 0);
    EXPECT_EQ(system.applied, (std::vector<Bytes>{savedSystem, savedSystem, savedSystem}));
    EXPECT_EQ(ch2.applied, std::vector<Bytes>{savedCh2});
    EXPECT_EQ(settings_.back().applied.size(), 0u);
}

// SYSTEM's part takes 60015 bytes and fits once. Its second visit, after CH1, finds too little
// room and turns the status to -1, yet DISPLAY, later in the list, is still written.
TEST_F(SettingsBlockTest, APartThatDoesNotFitFailsTheGatherAndLaterPagesStillAddTheirs)
{
    const SettingsPage& system = AddSettingsPage(0, "SYSTEM", Pattern(60000, 1));
    const SettingsPage& ch1 = AddSettingsPage(6, "CH1", Pattern(56, 2));
    const SettingsPage& display = AddSettingsPage(10, "DISPLAY", Pattern(56, 4));

    const GatheredSettings gathered = GatherSettings(*tasks_);
    EXPECT_EQ(gathered.status, -1);
    Bytes expected = Part("SYSTEM", system.payload);
    for (const Bytes& part : {Part("CH1", ch1.payload), Part("DISPLAY", display.payload)})
        expected.insert(expected.end(), part.begin(), part.end());
    EXPECT_EQ(gathered.block, expected);
    EXPECT_EQ(CountOf(gathered.block, "TASK-SYSTEM"), 1u);
}

struct RoomCase {
    const char* what;
    size_t capacity;
    uint32_t offset;
    bool written;
};

TEST(SettingsBlockWriter, WritesOnlyWhenThePartFitsTheRoomLeft)
{
    const Bytes payload = Pattern(10, 1);
    // 22 bytes in all, so at offset 5 a buffer of 27 is just enough and one of 26 is not.
    const size_t partBytes = 8 + 2 + 10 + 2;  // "TASK-CH1"
    // The offset past the buffer has its own case because 40 - 41 in unsigned arithmetic would
    // wrap to a huge amount of room.
    const RoomCase cases[] = {
        {"exactly the room left", 5 + partBytes, 5, true},
        {"one byte short", 5 + partBytes - 1, 5, false},
        {"a full buffer", 40, 40, false},
        {"an offset past the buffer", 40, 41, false},
        {"no buffer", 0, 0, false},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler byte occurs nowhere in the part, so a refused write that touched the buffer
        // would show.
        Bytes buffer(c.capacity, 0xEE);
        SetupTransfer transfer{.status = 0, .mode = kSetupSave, .size = 0, .offset = c.offset, .buffer = buffer};
        EXPECT_EQ(WriteSettingsBlock(transfer, "CH1", payload), c.written);
        if (c.written) {
            const Bytes part = Part("CH1", payload);
            EXPECT_TRUE(std::equal(part.begin(), part.end(), buffer.begin() + c.offset));
            EXPECT_EQ(transfer.offset, c.offset + partBytes);
            EXPECT_EQ(transfer.status, 0);
        } else {
            // A refusal is all or nothing: only the status changes.
            EXPECT_EQ(buffer, Bytes(c.capacity, 0xEE));
            EXPECT_EQ(transfer.offset, c.offset);
            EXPECT_EQ(transfer.status, -1);
        }
    }
}

struct CutCase {
    const char* what;
    size_t validBytes;
    bool applied;
    int32_t status;
};

// Once the whole tag lies within the valid bytes, anything missing after it fails the load. With
// the tag itself cut, the page counts as having no part, and the load succeeds without applying
// anything.
TEST_F(SettingsBlockTest, APartCutShortIsNotAppliedAndFailsTheLoad)
{
    SettingsPage& ch1 = AddSettingsPage(6, "CH1", Pattern(56, 2));
    Bytes block = Bytes{'x', 'y'};
    const Bytes part = Part("CH1", ch1.payload);
    block.insert(block.end(), part.begin(), part.end());
    const size_t full = block.size();
    const size_t tagEnd = 2 + 8;
    // The tag ends at byte 10 and the block is 70 bytes long, so the cuts fall at 69, 68, 32, 12,
    // 11 and 9.
    const CutCase cases[] = {
        {"whole", full, true, 0},
        {"without the last line feed", full - 1, false, -1},
        {"without the closing CR LF", full - 2, false, -1},
        {"in the middle of the payload", tagEnd + 2 + 20, false, -1},
        {"right after the tag's CR LF", tagEnd + 2, false, -1},
        {"between the tag and its CR LF", tagEnd + 1, false, -1},
        {"inside the tag", tagEnd - 1, false, 0},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        ch1.applied.clear();
        EXPECT_EQ(LoadSettings(*tasks_, std::span(block).first(c.validBytes)), c.status);
        EXPECT_EQ(ch1.applied.size(), c.applied ? 1u : 0u);
    }
}

TEST(SettingsBlockReader, LooksOnlyAtTheValidBytesOfTheBuffer)
{
    const Bytes payload = Pattern(4, 1);
    Bytes buffer = Part("CH1", payload);
    // The stated size of 1000 exceeds the 16 bytes present, so the search has to stop at the end
    // of the buffer.
    SetupTransfer transfer{.status = 0, .mode = kSetupLoad, .size = 1000, .offset = 0, .buffer = buffer};
    const auto found = FindSettingsPayload(transfer, "CH1", payload.size());
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(std::equal(found->begin(), found->end(), payload.begin(), payload.end()));

    // Five payload bytes and the closing CR LF would need 17 bytes: the tag is found but its part
    // is too short, which is an error.
    EXPECT_FALSE(FindSettingsPayload(transfer, "CH1", payload.size() + 1).has_value());
    EXPECT_EQ(transfer.status, -1);

    // Only "TASK" is within the valid bytes, so no tag is found; that is no error.
    SetupTransfer shorter{.status = 0, .mode = kSetupLoad, .size = 4, .offset = 0, .buffer = buffer};
    EXPECT_FALSE(FindSettingsPayload(shorter, "CH1", payload.size()).has_value());
    EXPECT_EQ(shorter.status, 0);
}

}  // namespace
