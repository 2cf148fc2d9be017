// The CH1 label keyboard driven by its soft keys and the select knob, on the whole instrument
// in process: what a user types is what the vertical system labels the channel with.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "acquisition/vertical/ysystem.h"
#include "framework/menu/menu_keys.h"
#include "framework/tasks/key_arg.h"
#include "pages/channel/channel_codes.h"
#include "pages/channel/channel_page.h"
#include "pages/channel/channel_scpi.h"
#include "pages/system/system_scpi_rig.h"

namespace {

constexpr uint16_t kF1 = 33;
constexpr uint16_t kF2 = 34;
constexpr uint16_t kF3 = 35;
constexpr uint16_t kF6 = 38;
constexpr int kCellA = 0;
constexpr int kCellB = 1;
constexpr int kCaseCell = 38;
constexpr int kOkCell = 39;

class ChannelLabelTest : public ::testing::Test {
protected:
    ChannelLabelTest()
        : rig_([this](InstrumentRig& instrument, scpi& engine) {
              ch1_ = std::make_unique<TaskForChannel>(kCh1Layout, instrument.services, instrument.system);
              instrument.table[2] = {task_id::kCh1, "CH1", ch1_.get(), ChannelScpiTable(kCh1Layout)};
              engine.RegisterTable(task_id::kCh1, ChannelScpiTable(kCh1Layout));
          })
    {
        rig_.Locked([&] { rig_.instrument.tasks.ShowTask(task_id::kCh1, 0); });
    }

    void Key(uint16_t code, uint16_t count = 1, uint32_t flags = 0)
    {
        rig_.Locked([&] {
            TaskMessage msg{};
            msg.code = code;
            msg.count = count;
            msg.keyFlags = flags;
            ch1_->OnMessage(&msg);
        });
    }
    // Label page, LabelEnable on, the custom label, then Edit: the keyboard opens empty.
    void OpenKeyboard()
    {
        Key(kF6);
        Key(kF1);
        Key(kF1);
        Key(kF2);
        Key(menu_key::kSelectRight);
        Key(menu_key::kSelect);
        Key(kF3);
        ASSERT_TRUE(ch1_->Editor().shown);
        ASSERT_EQ(ch1_->Editor().length, 0);
    }
    // Moves the keyboard's cursor to `cell` with single knob steps from wherever it is.
    void TypeCell(int cell)
    {
        while (ch1_->Editor().cursor != cell)
            Key(menu_key::kSelectRight);
        Key(menu_key::kSelect);
    }
    int Prompt() { return rig_.Locked([&] { return rig_.instrument.prompts.GetId(); }); }
    std::string Label() { return rig_.Locked([&] { return std::string(rig_.instrument.vertical.GetChLabel(0)); }); }

    std::unique_ptr<TaskForChannel> ch1_;
    SystemScpiRig rig_;
};

TEST_F(ChannelLabelTest, TypedLettersBecomeTheLabelAndANinthIsRefused)
{
    OpenKeyboard();
    for (int i = 0; i < 8; ++i)
        TypeCell(i % 2 == 0 ? kCellA : kCellB);
    EXPECT_EQ(std::string(ch1_->Editor().text.data()), "ABABABAB");
    TypeCell(kCellA);
    EXPECT_EQ(ch1_->Editor().length, 8);
    EXPECT_EQ(Prompt(), channel_prompt::kOverMaxLimit);
    TypeCell(kOkCell);
    EXPECT_FALSE(ch1_->Editor().shown);
    EXPECT_EQ(Label(), "ABABABAB");
}

TEST_F(ChannelLabelTest, CaseCellTypesLowerCaseAndOkOnNothingIsRefused)
{
    OpenKeyboard();
    TypeCell(kOkCell);
    EXPECT_TRUE(ch1_->Editor().shown) << "an empty label is not taken";
    EXPECT_EQ(Prompt(), channel_prompt::kNoLabelText);
    TypeCell(kCaseCell);
    TypeCell(kCellB);
    TypeCell(kOkCell);
    EXPECT_EQ(Label(), "b");
}

TEST_F(ChannelLabelTest, TheCursorWrapsAndAKnobTurnMovesByItsCount)
{
    OpenKeyboard();
    Key(menu_key::kSelectLeft);
    EXPECT_EQ(ch1_->Editor().cursor, kKeyboardCells - 1);
    Key(menu_key::kSelectRight);
    EXPECT_EQ(ch1_->Editor().cursor, 0);
    Key(menu_key::kSelectRight, 5, kKeyFromKnob);
    EXPECT_EQ(ch1_->Editor().cursor, 5);
    Key(menu_key::kSelectRight, 5);  // a key, not the knob: one step
    EXPECT_EQ(ch1_->Editor().cursor, 6);
}

}  // namespace
