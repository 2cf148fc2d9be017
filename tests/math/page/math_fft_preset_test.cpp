// UserPreset: every FFT setting back to its default, each applied as its key would apply it.

#include <gtest/gtest.h>

#include "core/state/source_ids.h"
#include "framework/menu/menu_block.h"
#include "page/math_fft_fixture.h"

namespace {

namespace item = math_item;

// Tests of the preset run from changed settings: commands and passes first give the items and
// traces something to lose, then the preset key is pressed through the menu and the items, the
// page's FFT state and the shared source mask are compared with the defaults.
class MathFftPresetTest : public MathFftTest {
protected:
    // Goes through the menu's key dispatch rather than calling the page, so the key-to-item
    // mapping is exercised too. The soft key's offset is the item's distance from the first item
    // of the page, which is why that page must be set first.
    void PressUserPreset()
    {
        constexpr int32_t kFftFirstItem = 7;
        constexpr uint16_t kUserPresetKey = menu_key::kSoftKey1 + item::kUserPreset - kFftFirstItem;
        Locked([&] {
            page_.Menu().SetPage(kFftFirstItem);
            page_.Menu().HandleKey({kUserPresetKey, 1, 0});
        });
    }
    bool Shown(int source) { return (rig_.state.GetSourceOnMask() & (1u << source)) != 0; }
};

TEST_F(MathFftPresetTest, EveryFftSettingGoesBackToItsDefault)
{
    // Order matters: MAXHold is switched on before the marker source names it, because a source
    // whose trace is off is refused.
    const char* const commands[][2] = {
        {"FUNCtion:FFT:WINDow", "FLATtop"},      {"FUNCtion:FFT:VTYPe", "DBRMS"},
        {"FUNCtion:FFT:POINts", "16K"},          {"FUNCtion:FFT:DETEction:REALTime", "NPEAK"},
        {"FUNCtion:FFT:DETEction:AVERage", "PPEAK"}, {"FUNCtion:FFT:DETEction:AVERage:COUNt", "64"},
        {"FUNCtion:FFT:DETEction:MAXHold", "PPEAK"}, {"FUNCtion:FFT:DETEction:MINHold", "PPEAK"},
        {"FUNCtion:FFT:MARK:TYPE", "AUTO"},      {"FUNCtion:FFT:MARK:POINts", "20"},
        {"FUNCtion:FFT:MARK:EVENt", "ON"},       {"FUNCtion:FFT:MARK:SOURce", "MAXHold"},
        {"FUNCtion:FFT:DISPlay", "SPLIt"},
    };
    for (const auto& c : commands)
        Command(c[0], c[1]);
    // The hold trace has to be on screen before the preset, or the later check that it is gone
    // would prove nothing.
    for (int pass = 0; pass < 100 && !Shown(source_id::kFftMaxHold); ++pass) {
        rig_.Pass();
        worker_.Step();
    }
    ASSERT_TRUE(Shown(source_id::kFftMaxHold));

    PressUserPreset();
    for (const int32_t itemId : {item::kFftSource, item::kWindow, item::kVertical, item::kPoints, item::kRealTime,
                                 item::kAverageDetector, item::kMaxHold, item::kMinHold, item::kMarkType, 42, 49, 56,
                                 item::kAutoMarkSource, item::kAutoMarkList, item::kMarkThreshold, item::kModeSel})
        EXPECT_EQ(Value(itemId), 0u) << itemId;
    // These two defaults are not 0, so they stay out of the loop above.
    EXPECT_EQ(Value(item::kMarkPoints), 5u);
    EXPECT_EQ(Value(item::kAverageCount), 2u);
    EXPECT_TRUE(menu_flag::Has(page_.Menu().GetItemFlags(item::kAverageCount), menu_flag::kGreyed));
    EXPECT_EQ(page_.Fft().points, 8192);
    EXPECT_EQ(page_.Fft().displayMode, 0);
    EXPECT_EQ(rig_.state.GetFftDisplayMode(), 0);
    EXPECT_FALSE(Shown(source_id::kFftMaxHold));
    EXPECT_FALSE(Shown(source_id::kFftMinHold));
    EXPECT_EQ(page_.Menu().GetPage(), 1);
    // The spectrum comes back at 8K.
    ASSERT_TRUE(PassUntilSpectrum());
    EXPECT_EQ(page_.Fft().postedPoints, 8192);
    // 8192 points give 4096 bins over half of 500 MSa/s, about 61035 Hz each.
    EXPECT_DOUBLE_EQ(page_.Fft().hzPerBin, 500e6 * 0.5 / 4096);
}

TEST_F(MathFftPresetTest, StoppedThePointsInForceStayAndSoDoesTheirItem)
{
    // 16K is set while running, since Points are refused once stopped.
    Command("FUNCtion:FFT:POINts", "16K");
    Command("FUNCtion:FFT:WINDow", "RECTangular");
    Locked([&] { rig_.state.SetRunStatus(0, run_status::kStop); });
    PressUserPreset();
    EXPECT_EQ(Value(item::kWindow), 0u);
    // Item 1 stands for 16384 points; item and state must agree even though the window did go
    // back.
    EXPECT_EQ(Value(item::kPoints), 1u);
    EXPECT_EQ(page_.Fft().points, 16384);
}

TEST_F(MathFftPresetTest, AveragingOnEnablesItsCountAgain)
{
    // The preset leaves the count greyed, so the command has a flag to clear.
    PressUserPreset();
    Command("FUNCtion:FFT:DETEction:AVERage", "AVERage");
    EXPECT_FALSE(menu_flag::Has(page_.Menu().GetItemFlags(item::kAverageCount), menu_flag::kGreyed));
}

}  // namespace
