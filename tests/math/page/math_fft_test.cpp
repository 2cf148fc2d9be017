// The FFT on a started instrument: the page's passes hand the input to a worker and turn its
// spectra into traces, peaks and the raster; Points changes while the worker runs.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "math/page/math_fft_state.h"
#include "page/math_fft_fixture.h"

namespace {

namespace item = math_item;

// Follows one known sine from the input through the worker's spectrum to the peak list, the
// frequency readout and the CSV export.
TEST_F(MathFftTest, ATenMegahertzSineAtOneMicrosecondLandsInColumn28)
{
    // 500 MSa/s over 8192 points: 61035 Hz a bin, 10 MHz at bin 163.84, in column 28.
    Command("FUNCtion:FFT:MARK:TYPE", "AUTO");
    Command("FUNCtion:FFT:MARK:POINts", "1");
    ASSERT_TRUE(PassUntilSpectrum());
    Locked([&] {
        const MathFftState& fft = page_.Fft();
        EXPECT_DOUBLE_EQ(fft.hzPerBin, 500e6 * 0.5 / 4096);
        EXPECT_EQ(fft.peaks.list[0].column, 28);
        // Column 28 of 700 across 250 MHz is 10 MHz, so the readout works back from the column,
        // not from the bin.
        EXPECT_NEAR(page_.FftReadout(true).Frequency(28), 10e6, 1e3);
        const std::string csv = page_.BuildPeakCsv();
        // A result of 0 from rfind at position 0 means the text is a prefix; the remaining digits
        // and the amplitude are left open.
        EXPECT_EQ(csv.rfind("FFT\nID,Freq,Amp\n1,1.000", 0), 0u) << csv;
    });
}

TEST_F(MathFftTest, PointsAreRefusedWhileStoppedAndAnUnknownCountChangesNothing)
{
    Command("FUNCtion:FFT:POINts", "16K");
    EXPECT_EQ(Value(item::kPoints), 1u);
    Locked([&] { rig_.state.SetRunStatus(0, run_status::kStop); });
    Command("FUNCtion:FFT:POINts", "8K");
    EXPECT_EQ(Value(item::kPoints), 1u);
    EXPECT_EQ(Prompt(), 79);
    // Running again, so the next refusal can only come from the unknown count and not from the
    // stop.
    Locked([&] { rig_.state.SetRunStatus(0, run_status::kAuto); });
    Command("FUNCtion:FFT:POINts", "64");
    EXPECT_EQ(Value(item::kPoints), 1u);
}

TEST_F(MathFftTest, AFrequencyNeedsAKnownBinWidth)
{
    ASSERT_TRUE(PassUntilSpectrum());
    Command("FUNCtion:FFT:FREQuency:STARt", "10MHz");
    const uint32_t start = Value(item::kStartFreq);
    // The item holds a bin, and the fraction is dropped: 10 MHz / 61035 Hz = 163.84 gives 163.
    EXPECT_EQ(start, 163u);
    // A bin width of 0 (no rate) changes nothing.
    Locked([&] { const_cast<MathFftState&>(page_.Fft()).hzPerBin = 0.0; });
    Command("FUNCtion:FFT:FREQuency:STARt", "1MHz");
    Command("FUNCtion:FFT:FREQuency:CENTer", "1MHz");
    Command("FUNCtion:FFT:FREQuency:BW", "1MHz");
    EXPECT_EQ(Value(item::kStartFreq), start);
}

TEST_F(MathFftTest, PointsChangedWhileTheWorkerRunsAreUsedOnlyFromTheirOwnResults)
{
    // The worker on its own thread, the page's passes and Points commands on this one.
    std::atomic<bool> stop = false;
    std::thread worker([&] {
        while (!stop)
            worker_.Step();
    });
    // Neighbouring entries differ, also from the last back to the first, so each command in the
    // loop really changes the size.
    const char* points[] = {"16K", "8K", "32K", "8K"};
    for (int round = 0; round < 12; ++round) {
        Command("FUNCtion:FFT:POINts", points[round % 4]);
        for (int pass = 0; pass < 5; ++pass)
            rig_.Pass();
    }
    Command("FUNCtion:FFT:POINts", "16K");
    bool seen = false;
    for (int pass = 0; pass < 200 && !seen; ++pass) {
        rig_.Pass();
        // Waits for both a request posted at the new size and a peak list that is not empty.
        seen = Locked([&] { return page_.Fft().postedPoints == 16384 && page_.Fft().peaks.count > 0; });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The flag must be set before the join, or the worker would loop for ever. No fatal assertion
    // stands between start and join, because returning with a joinable thread ends the program.
    stop = true;
    worker.join();
    EXPECT_TRUE(seen);
}

}  // namespace

namespace {

class MathFftSpanTest : public MathFftTest {
protected:
    // EXPECT is used because a fatal assertion returns from its function, which a constructor does
    // not allow. Each test thus starts with a spectrum and the span page open.
    MathFftSpanTest()
    {
        EXPECT_TRUE(PassUntilSpectrum());
        Locked([&] { page_.Menu().SetPage(item::kStartFreq); });
    }
    void Key(int32_t itemId, uint16_t code, uint16_t count = 1)
    {
        Locked([&] {
            const KeyArg key{code, count, 0};
            if (itemId == item::kStartFreq)
                page_.OnStartFreq(key);
            else
                page_.OnEndFreq(key);
        });
    }
    // Sets both edges directly as bins, without a key, so the knob's target does not change.
    void Span(uint32_t start, uint32_t end)
    {
        SetValue(item::kStartFreq, start);
        SetValue(item::kEndFreq, end);
    }
    static constexpr uint16_t kStartKey = menu_key::kSoftKey1 + 1;
    static constexpr uint16_t kEndKey = menu_key::kSoftKey1 + 2;
    static constexpr int32_t kTypedValue = 14;  // the keyboard's Enter
};

TEST_F(MathFftSpanTest, TheKnobMovesTheTargetEdgeFiveTimesFasterFromElevenSteps)
{
    // 11 steps count five each, 100 + 55 = 155; 10 steps count one each, 155 - 10 = 145. At 0 a
    // further step left only brings the prompt.
    Span(100, 4000);  // Start holds the knob from the set-up
    Key(item::kStartFreq, menu_key::kSelectRight, 11);
    EXPECT_EQ(Value(item::kStartFreq), 155u);
    Key(item::kStartFreq, menu_key::kSelectLeft, 10);
    EXPECT_EQ(Value(item::kStartFreq), 145u);
    Span(0, 4000);
    Key(item::kStartFreq, menu_key::kSelectLeft);
    EXPECT_EQ(Value(item::kStartFreq), 0u);
    EXPECT_EQ(Prompt(), 7);
}

TEST_F(MathFftSpanTest, ASecondSelectionWithinASecondPutsTheEdgeBack)
{
    Span(100, 200);
    Key(item::kEndFreq, kEndKey);
    Key(item::kStartFreq, kStartKey);  // the knob moves over
    EXPECT_EQ(Value(item::kEndFreq), 200u);
    Key(item::kEndFreq, kEndKey);  // End again, within the second
    // 4095 is the last of the 4096 bins, the full extent of End.
    EXPECT_EQ(Value(item::kEndFreq), 4095u);
    // Moves the rig's clock past the one-second window, so this press only selects Start and
    // leaves it at 100.
    rig_.clock.SleepFor(1500);
    Key(item::kStartFreq, kStartKey);
    EXPECT_EQ(Value(item::kStartFreq), 100u);
}

TEST_F(MathFftSpanTest, AnEnteredEndOfZeroStaysOneAboveTheStart)
{
    Span(5, 200);
    Key(item::kEndFreq, kEndKey);
    // The first press gives End the knob; pressing it again with the knob already there asks for a
    // value.
    Key(item::kEndFreq, kEndKey);  // opens the keyboard
    ASSERT_NE(page_.GetPopupFlags() & math_overlay::kValuePopup, 0u);
    Locked([&] { page_.EnterFftSpanValue(item::kEndFreq, kTypedValue, 0.0); });
    // 0 lies below the start at bin 5, so End is held at 5 + 1 = 6 and the span never becomes
    // empty or reversed.
    EXPECT_EQ(Value(item::kEndFreq), 6u);
}

}  // namespace
