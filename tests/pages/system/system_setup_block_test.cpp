// The "TASK-SYSTEM" settings block: the whole run-information record saved, and loaded only
// when it is complete and every stored table index lies inside its table.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/trigger/trigger_level_record.h"
#include "acquisition/vertical/vertical_record.h"
#include "core/panel/front_panel.h"
#include "core/state/sys_run_info_layout.h"
#include "system_page_fixture.h"

namespace {

namespace sf = state_field;
namespace vr = vertical_record;
namespace hf = horizontal_field;

// Thirteen bytes, the CR LF included. With the two line-end bytes after the record, a saved block
// of 21399 bytes leaves 21384 for the record itself.
constexpr std::string_view kTag = "TASK-SYSTEM\r\n";
constexpr size_t kBlockBytes = 21399;
constexpr size_t kSettingsBufferBytes = 102400;
constexpr uint16_t kSingleKey = 51;
constexpr uint16_t kRunStopKey = 91;
constexpr int16_t kSingleSweep = 2;

using Block = std::vector<uint8_t>;

// Where a field of the record lies in a saved block.
size_t InBlock(size_t recordOffset) { return kTag.size() + recordOffset; }

// The offset counts from the start of the record, not of the block; InBlock adds the 13 tag bytes.
// The value goes in little-endian, the byte order in which the tests patch saved blocks.
void Put16(Block& block, size_t recordOffset, int16_t value)
{
    StoreLe<int16_t>(std::span<uint8_t>(block), InBlock(recordOffset), value);
}

class SystemSetupBlockTest : public SystemPageTest {
protected:
    // Blocks are saved from a running acquisition unless a test patches the status. A stopped
    // status would by itself make a load post the run/stop key, which the tests that expect an
    // empty key ring could not tell from a fault of their own case.
    SystemSetupBlockTest()
    {
        Locked([&] { rig_.state.SetRunStatus(0, run_status::kAuto); });
    }

    // The buffer is far larger than a block, so the length comes from the transfer offset, which
    // starts at zero and stands after the last byte written when the save returns. Trimming to it
    // lets tests compare whole blocks and find the closing line end at the back.
    Block Save()
    {
        Block buffer(kSettingsBufferBytes);
        TaskMessage msg{};
        msg.transfer.mode = kSetupSave;
        msg.transfer.buffer = buffer;
        Locked([&] { rig_.system.SaveLoadSetup(&msg); });
        EXPECT_EQ(msg.transfer.status, 0);
        buffer.resize(msg.transfer.offset);
        return buffer;
    }

    // The block is taken by value, so the caller's copy stays as it was whatever happens to the
    // buffer during the load. The transfer size is the real length of the block, which is how a
    // shortened block shows itself as short.
    int32_t Load(Block block)
    {
        TaskMessage msg{};
        msg.transfer.mode = kSetupLoad;
        msg.transfer.size = static_cast<uint32_t>(block.size());
        msg.transfer.buffer = block;
        Locked([&] { rig_.system.SaveLoadSetup(&msg); });
        return msg.transfer.status;
    }

    // A block saved with CH1 at one volts/div index while the instrument now stands at
    // another, so that a load shows.
    Block SaveThenTurnCh1()
    {
        // Index 9 goes into the block and 7 stays on the instrument. A load that copied even this
        // one field before refusing would turn the 7 into a 9 and fail the record comparison.
        Locked([&] { rig_.vertical.SetChScaleIndex(0, 9); });
        Block block = Save();
        Locked([&] { rig_.vertical.SetChScaleIndex(0, 7); });
        return block;
    }

    // Returns a copy of the bytes, so a snapshot taken before a load does not change with the live
    // record.
    Block Record() const { return Block(rig_.info->bytes.begin(), rig_.info->bytes.end()); }

    // The keys the load posted to the front panel's ring, oldest first.
    std::vector<uint16_t> TakePostedKeys()
    {
        // Peeking leaves the event in the ring, so the loop ends only because each pass pops what
        // it has read. Draining it completely also keeps one case's keys from being counted in the
        // next.
        std::vector<uint16_t> keys;
        uint16_t code = 0;
        int16_t value = 0;
        while (rig_.panel.PeekKeyEvent(code, value) > 0) {
            keys.push_back(code);
            rig_.panel.PopKeyEvent();
        }
        return keys;
    }
};

TEST_F(SystemSetupBlockTest, ASaveIsTheTagTheRecordAndTwoLineEnds)
{
    const Block block = Save();
    // This has to stop the test on a mismatch: the comparisons below step through the block by
    // iterator and would run outside a shorter one.
    ASSERT_EQ(block.size(), kBlockBytes);
    EXPECT_EQ(std::string(block.begin(), block.begin() + kTag.size()), kTag);
    EXPECT_TRUE(std::equal(rig_.info->bytes.begin(), rig_.info->bytes.end(), block.begin() + kTag.size()));
    EXPECT_EQ(std::string(block.end() - 2, block.end()), "\r\n");
}

TEST_F(SystemSetupBlockTest, ALoadedBlockSavesAgainByteForByte)
{
    // The round trip needs a record that really differs in between, so a scale, a position and a
    // time base are all changed. The assertion that the second save differs proves they were;
    // without it, a load that did nothing would also pass.
    const Block saved = Save();
    Locked([&] {
        rig_.vertical.SetChScaleIndex(0, 5);
        rig_.vertical.AdjustChPos(0, 40);
        rig_.horizontal.StepTimebase(0, 3);
    });
    ASSERT_NE(Save(), saved);
    EXPECT_EQ(Load(saved), 0);
    EXPECT_EQ(Save(), saved);
}

TEST_F(SystemSetupBlockTest, ABlockThatIsShortOrHoldsAnIndexOutsideItsTableIsRefusedWhole)
{
    // Each row breaks a good block in one way: either one 16-bit field is overwritten or bytes are
    // cut from the end. With no record offset the value is ignored, and with zero cut bytes the
    // length stays whole.
    struct Case {
        std::string name;
        std::optional<size_t> recordOffset;  // of an i16 to change
        int16_t value;
        size_t cutBytes;  // taken off the end of the block
        int32_t status;
    };
    // Rows aim at later records as well as the first, so a check that looked only at record 0
    // would let the reference and record 10 cases load.
    const size_t ch1 = VerticalRecordOffset(0);
    const size_t ref6 = VerticalRecordOffset(6);
    const size_t rec0 = HorizontalRecordOffset(0);
    const size_t rec10 = HorizontalRecordOffset(10);
    // Many values sit just outside the limit. Volts/div index 39, probe 9, time/div index 42,
    // trigger type 17 and selected source -2 are refused here, while 38, 8, 41, 16 and -1 load in
    // TheLastAllowedIndexesLoad. Cutting a single byte removes just the final line feed, which is
    // already enough for a refusal.
    const std::vector<Case> cases{
        {"the closing line end missing", std::nullopt, 0, 1, -1},
        {"the record cut short", std::nullopt, 0, 100, -1},
        {"volts/div index past the table", ch1 + vr::kIndex.offset, 39, 0, -1},
        {"acquired volts/div index negative", ch1 + vr::kAcqIndex.offset, -1, 0, -1},
        {"reference volts/div index past the table", ref6 + vr::kIndex.offset, 40, 0, -1},
        {"probe past the custom code", ch1 + vr::kProbe.offset, 9, 0, -1},
        {"previous probe past the custom code", ref6 + vr::kPrevProbe.offset, 9, 0, -1},
        {"time/div index past the table", rec0 + hf::kTimebaseIndex.offset, 42, 0, -1},
        {"acquired time/div index past the table", rec10 + hf::kAcqTimebaseIndex.offset, 42, 0, -1},
        {"window time/div index negative", rec0 + hf::kWindowTimebaseIndex.offset, -1, 0, -1},
        {"memory depth code", sf::kMemDepthCode.offset, 7, 0, -1},
        {"run status of acquisition 0", sf::kRunStatus.At(0).offset, 10, 0, -1},
        {"run status of acquisition 1", sf::kRunStatus.At(1).offset, -1, 0, -1},
        {"trigger source", sf::kTrigSourceCode.offset, 6, 0, -1},
        {"trigger sweep", sf::kTrigSweep.offset, 3, 0, -1},
        {"trigger type", sf::kTrigType.offset, 17, 0, -1},
        {"selected source past the references", sf::kActiveCh.offset, 11, 0, -1},
        {"selected source negative but not cleared", sf::kActiveCh.offset, -2, 0, -1},
    };
    for (const Case& c : cases) {
        Block block = SaveThenTurnCh1();
        if (c.recordOffset)
            Put16(block, *c.recordOffset, c.value);
        // The cut comes after the field is patched, since the patch position is counted from the
        // front and must still lie inside the block.
        block.resize(block.size() - c.cutBytes);
        const Block before = Record();
        EXPECT_EQ(Load(block), c.status) << c.name;
        // A refusal is all or nothing: the status alone would not show fields copied before the
        // bad one was met. The empty key ring checked next shows that a refused load does not
        // restart or arm the acquisition either.
        EXPECT_EQ(Record(), before) << c.name;
        EXPECT_TRUE(TakePostedKeys().empty()) << c.name;
    }
}

TEST_F(SystemSetupBlockTest, ABlockWithAnOffsetOrLevelNoSettingCouldMakeIsRefusedWhole)
{
    namespace tl = trigger_level_record;
    struct Case {
        std::string name;
        std::function<void(Block&)> change;
    };
    // Builds a change that can be applied later to any block. StoreLe takes its width from the
    // type of the value, so each value must have the exact type of its field: a double where a
    // float belongs would overwrite the four bytes after it too.
    const auto put = [](size_t recordOffset, auto value) {
        return [=](Block& block) { StoreLe(std::span<uint8_t>(block), InBlock(recordOffset), value); };
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const size_t ch2Levels = TrigLevelRecordOffset(1);
    // These fields have no table to be checked against, so the rows use values that are not finite
    // or lie far out of reach, such as a level code of -2147483648, in both the channel records
    // and the state fields.
    const std::vector<Case> cases{
        {"horizontal offset not a number", put(HorizontalRecordOffset(0) + hf::kHorizOffset.offset, nan)},
        {"horizontal offset beyond any time base", put(HorizontalRecordOffset(1) + hf::kHorizOffset.offset, -8.7e108)},
        {"second horizontal offset infinite",
         put(HorizontalRecordOffset(0) + hf::kAltHorizOffset.offset, std::numeric_limits<double>::infinity())},
        {"channel offset volts infinite",
         put(VerticalRecordOffset(0) + vr::kOffsetVolts.offset, std::numeric_limits<float>::infinity())},
        {"level code at the end of int", put(ch2Levels + tl::kLevels[1].code.offset, int32_t{-2147483647 - 1})},
        {"level excess past any knob", put(ch2Levels + tl::kLevels[0].excess.offset, int32_t{-2147483393})},
        {"level volts not a number", put(ch2Levels + tl::kLevels[1].volts.offset, std::numeric_limits<float>::quiet_NaN())},
        {"state level volts not a number", put(sf::kTrigLevelVolts.At(4).offset, nan)},
    };
    for (const Case& c : cases) {
        Block block = SaveThenTurnCh1();
        c.change(block);
        const Block before = Record();
        EXPECT_EQ(Load(block), -1) << c.name;
        EXPECT_EQ(Record(), before) << c.name;
    }
    // Offsets and levels within reach still load.
    Block block = Save();
    // The counterpart to the rows above: the same two kinds of field, changed to -5000 and -300,
    // must be accepted. A check that refused every altered offset or level would fail here.
    put(HorizontalRecordOffset(0) + hf::kHorizOffset.offset, -5e3)(block);
    put(ch2Levels + tl::kLevels[1].code.offset, int32_t{-300})(block);
    EXPECT_EQ(Load(block), 0);
}

TEST_F(SystemSetupBlockTest, TheLastAllowedIndexesLoad)
{
    // All five limits go into one block, so a single check that is one too strict refuses the
    // load. Probe, time base and trigger type are also read back, which shows that the values
    // arrived and were not merely tolerated.
    Block block = Save();
    Put16(block, VerticalRecordOffset(1) + vr::kIndex.offset, 38);
    Put16(block, VerticalRecordOffset(1) + vr::kProbe.offset, 8);
    Put16(block, HorizontalRecordOffset(1) + hf::kTimebaseIndex.offset, 41);
    Put16(block, sf::kActiveCh.offset, -1);
    Put16(block, sf::kTrigType.offset, 16);
    EXPECT_EQ(Load(block), 0);
    EXPECT_EQ(rig_.vertical.GetChProbe(1), 8);
    EXPECT_EQ(rig_.state.GetTimebaseIndex(1), 41);
    EXPECT_EQ(rig_.state.GetTrigType(), 16);
}

TEST_F(SystemSetupBlockTest, ABlockWithoutItsTagOrWithTheTagInItsLastBytesChangesNothing)
{
    const Block saved = SaveThenTurnCh1();
    // Dropping 100 bytes removes the leading tag and 87 bytes of the record. The new tag then
    // starts at byte 21299 of 21312, so it can be found but no record follows it.
    Block tagAtTheEnd(saved.begin() + 100, saved.end());
    tagAtTheEnd.insert(tagAtTheEnd.end(), kTag.begin(), kTag.end());
    Block noTag = saved;
    noTag[0] = 'X';
    struct Case {
        std::string name;
        Block block;
        int32_t status;
    };
    // A tag without its record is an error, -1. A block with no tag at all is not: it returns 0
    // and leaves the record alone.
    for (const Case& c : {Case{"tag in the last bytes", tagAtTheEnd, -1}, Case{"tag only, nothing after it",
                                                                              Block(kTag.begin(), kTag.end()), -1},
                          Case{"no tag", noTag, 0}}) {
        const Block before = Record();
        EXPECT_EQ(Load(c.block), c.status) << c.name;
        EXPECT_EQ(Record(), before) << c.name;
        EXPECT_TRUE(TakePostedKeys().empty()) << c.name;
    }
}

TEST_F(SystemSetupBlockTest, AnEmptyBufferFailsTheTransfer)
{
    // The value-initialised message has an empty buffer and size zero. This must give -1, unlike a
    // filled buffer without the tag, which gives 0.
    TaskMessage msg{};
    msg.transfer.mode = kSetupLoad;
    Locked([&] { rig_.system.SaveLoadSetup(&msg); });
    EXPECT_EQ(msg.transfer.status, -1);
}

TEST_F(SystemSetupBlockTest, ALoadArmsASingleSweepOrRestartsAStoppedAcquisitionKeepingTheUsbDiskFlag)
{
    // The sweep and status are those stored in the block, not the instrument's own before the
    // load. A stopped status takes precedence: with a single sweep it posts 91 alone, not 51, and
    // the status becomes auto. A running status is kept, as the ready row shows.
    struct Case {
        std::string name;
        int16_t sweep;
        int16_t status;
        std::vector<uint16_t> posted;
        int16_t statusAfter;
    };
    const std::vector<Case> cases{
        {"single sweep while running", kSingleSweep, run_status::kAuto, {kSingleKey}, run_status::kAuto},
        {"single sweep while stopped", kSingleSweep, run_status::kStop, {kRunStopKey}, run_status::kAuto},
        {"auto sweep while stopped", 0, run_status::kStop, {kRunStopKey}, run_status::kAuto},
        {"auto sweep while running", 0, run_status::kReady, {}, run_status::kReady},
    };
    for (const Case& c : cases) {
        // Later rows save whatever the previous row left behind, so every field the expectations
        // depend on is patched explicitly.
        Block block = Save();
        Put16(block, sf::kTrigSweep.offset, c.sweep);
        Put16(block, sf::kRunStatus.At(0).offset, c.status);
        Put16(block, sf::kUDiskPresent.offset, 1);
        // The block says a disk is present and the instrument says none is. The two must differ
        // for the last check to show that the load kept the present flag instead of the stored
        // one.
        Locked([&] { rig_.state.SetUDiskPresent(0); });
        EXPECT_EQ(Load(block), 0) << c.name;
        EXPECT_EQ(TakePostedKeys(), c.posted) << c.name;
        EXPECT_EQ(rig_.state.GetRunStatus(0), c.statusAfter) << c.name;
        EXPECT_EQ(rig_.state.GetTrigSweep(), c.sweep) << c.name;
        EXPECT_EQ(rig_.state.GetUDiskPresent(), 0) << c.name;
    }
}

}  // namespace
