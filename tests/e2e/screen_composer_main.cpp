// A stand-in for scopeapp's main loop in the screen tests: the simulated board with its control
// socket, the process's screen drawer on the board's framebuffer, and a "compose" command on
// the socket that sets what the screen shows and runs passes on the board's clock.

#include <charconv>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "app/power_off_hook.h"
#include "app/stop_signals.h"
#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/image_cache.h"
#include "framework/draw/keo_draw.h"
#include "framework/fonts/font_store.h"
#include "framework/prompts/prompt_messages.h"
#include "platform/board_path.h"
#include "platform/sim/control/sim_board.h"
#include "support/readout_fakes.h"

namespace {

namespace sf = state_field;

constexpr int64_t kPassPeriodMs = 10;
constexpr int kSources = 11;

// Gives nothing when the word is missing, does not fit an int or is not a decimal number from end
// to end. "-5" is taken; "+5" and an empty word are not.
std::optional<int> Number(std::span<const std::string> words, size_t index)
{
    if (index >= words.size())
        return std::nullopt;
    const std::string& word = words[index];
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars stops at the first foreign character without an error: "12x" gives 12 with `end`
    // at the "x". Comparing `end` with the end of the word turns such input down.
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// Holds the state the drawer shows and changes it on request. Most steps only set something for a
// later pass; drawing happens in "pass", "record", "idle" and "dirty".
class ScreenComposer {
public:
    explicit ScreenComposer(Clock& clock) : clock_(clock), state_(*info_, clock), prompts_(clock)
    {
        fonts_.LoadAsciiFonts();
        fonts_.LoadFonts();
        keo_draw& drawer = *drawer_;
        drawer.Init(&fonts_, &pictures_, &slot5_);
        drawer.SetTraceInputs(&state_, nullptr);
        drawer.SetScreenInputs({nullptr, &prompts_, &clock_, nullptr, nullptr, PowerOffHook(BoardKind::Simulated)});
        for (int source = 0; source < kSources; ++source)
            state_.SetSourceWindow(source, 233, 400);
        drawer.SetWaveBrightness(40);
        state_.RequestRedraw();
    }

    // Flips go to the board's framebuffer from here on.
    void OpenScreen(Board& board) { drawer_->OpenFrameBuffer(&board.Display()); }

    // Requests wait while the caller holds this.
    std::unique_lock<std::mutex> HoldRequests() { return std::unique_lock(mutex_); }

    // The number checks are part of the branch conditions, so a known step with a missing or bad
    // number ends in the usage error, just like an unknown one. Words beyond those a step reads
    // are ignored.
    ControlReply Run(std::span<const std::string> words)
    {
        // Held for the whole step, so a request that comes during a long "idle" or "dirty" waits
        // until its passes are done.
        const std::lock_guard lock(mutex_);
        keo_draw& drawer = *drawer_;
        const std::string_view step = words.empty() ? std::string_view() : words[0];
        const std::optional<int> first = Number(words, 1);
        if (step == "grid-brightness" && first) {
            drawer.SetGridBrightness(*first);
        } else if (step == "wave-brightness" && first) {
            drawer.SetWaveBrightness(*first);
        } else if (step == "grid-type" && first) {
            // The cast keeps the low 16 bits, so 65537 would be stored as 1.
            Store(info_->bytes, sf::kGridType, static_cast<int16_t>(*first));
            state_.RequestRedraw();
        } else if (step == "ch1-cell" && first && Number(words, 2) && Number(words, 3)) {
            ShowCh1Alone();
            const int row = *first;
            const int col = *Number(words, 2);
            if (row < 0 || row >= kDisplayRasterRows || col < 0 || col >= kDisplayRasterColumns)
                return ControlReply::Error("no such raster cell");
            // Cells lie row after row: row 2, column 5 is at twice the column count plus 5. The
            // range check has to come first, since a column equal to the count would land on the
            // first cell of the next row. The cast keeps the low 8 bits of the value, so 256
            // becomes 0.
            DisplayRaster[static_cast<size_t>(row * kDisplayRasterColumns + col)] =
                static_cast<uint8_t>(*Number(words, 3));
        } else if (step == "instrument" && first) {
            ShowKnownInstrument(*first != 0);
        } else if (step == "prompt" && first) {
            prompts_.Show(*first);
        } else if (step == "pass") {
            // The mark makes this pass count the wave as changed; "idle" runs its passes without
            // it.
            drawer.SetWaveDirty();
            drawer.DrawScreen();
        } else if (step == "record") {
            // Target 1 holds for this one pass. Setting it back to 0 keeps later passes from
            // drawing to it as well.
            drawer.SetRecordTarget(1);
            drawer.SetWaveDirty();
            drawer.DrawScreen();
            drawer.SetRecordTarget(0);
        } else if ((step == "idle" || step == "dirty") && first) {
            // The reply tells how many passes fitted into the time, as "passes=N".
            return {{"passes=" + std::to_string(RunPasses(*first, step == "dirty"))}, {}};
        } else {
            return ControlReply::Error(
                "usage: compose grid-brightness N | wave-brightness N | grid-type N | ch1-cell ROW COL VALUE | "
                "instrument MENU | prompt ID | pass | record | idle MS | dirty MS");
        }
        return {};
    }

private:
    void ShowCh1Alone()
    {
        // Bit 0 alone stands for CH1, and the channel count has to agree with the mask: 1 here,
        // and 2 beside the mask 3 in ShowKnownInstrument.
        Store(info_->bytes, sf::kSourceOnMask, uint16_t{1});
        Store(info_->bytes, sf::kAcqOnMask, uint16_t{1});
        Store(info_->bytes, sf::kChOnCount, int16_t{1});
        Store(info_->bytes, sf::kWaveType, int16_t{1});
        state_.SetActiveRecordSel(1);
        state_.RequestRedraw();
    }

    // CH1 on at 1 V/div, DC, 10X, position 127; CH2 on at 500 mV/div, AC; 1 ms/div; Auto depth
    // 7000; edge trigger on CH1, rising, level code 150; stopped; the counter on; the soft menu
    // shown or not.
    void ShowKnownInstrument(bool menuShown)
    {
        // Only what differs from the fakes' initial values is set. CH1's position and coupling are
        // not written here and come from FakeVertical.
        vertical_.ch[0].scale = {1.0, 2};
        vertical_.ch[0].probe = 4;
        vertical_.ch[1].scale = {500.0, 1};
        vertical_.ch[1].coupling = 1;
        vertical_.ch[1].pos = 100;
        horizontal_.timebase = {21, 21};
        horizontal_.autoDepth = 7000;
        horizontal_.trigPx = {350, 350};
        trigger_.drawCode[1] = 150;
        // Replaces the masks and the count an earlier "ch1-cell" left. The wave type and the
        // record selection of that step are not touched.
        Store(info_->bytes, sf::kSourceOnMask, uint16_t{3});
        Store(info_->bytes, sf::kAcqOnMask, uint16_t{3});
        Store(info_->bytes, sf::kChOnCount, int16_t{2});
        Store(info_->bytes, sf::kMenuShown, static_cast<int16_t>(menuShown ? 1 : 0));
        state_.SetMenuTimeout(3);
        state_.SetMemDepth(0);
        state_.SetRunStatus(0, run_status::kStop);
        state_.SetCymometerOn(1);
        // The readouts get their inputs here and nowhere else in this class, so the constructor
        // leaves them out until the first "instrument" step.
        drawer_->SetReadoutInputs({&vertical_, &horizontal_, &trigger_, nullptr, nullptr});
        state_.RequestRedraw();
    }

    // Passes as the main loop runs them, one every 10 ms for `durationMs` of the clock.
    int RunPasses(int durationMs, bool waveDirty)
    {
        keo_draw& drawer = *drawer_;
        // The end is fixed once. On a clock moved only by the sleep below, 95 ms gives ten passes,
        // starting at 0, 10 and so on to 90; zero or a negative duration gives none.
        const int64_t end = clock_.NowMs() + durationMs;
        int passes = 0;
        for (; clock_.NowMs() < end; ++passes) {
            // Marked anew before every pass, so each one has a changed wave to deal with and not
            // just the first.
            if (waveDirty)
                drawer.SetWaveDirty();
            drawer.DrawScreen();
            // Sleeps on the same clock the loop condition reads, so passes follow the board's time
            // and not the machine's.
            clock_.SleepFor(kPassPeriodMs);
        }
        return passes;
    }

    // Belongs to the board, which must outlive the composer; main creates the board first for that
    // reason.
    Clock& clock_;
    std::mutex mutex_;  // one compose request at a time
    struct Slot5Placeholder {} slot5_;
    FontStore fonts_;
    ImageCache pictures_;
    std::unique_ptr<keo_draw> drawer_ = std::make_unique<keo_draw>();
    // Must stay above `state_`: members are initialised in the order of their declaration, and the
    // constructor of `state_` is handed `*info_`.
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    SysRunState state_;
    PromptMessages prompts_;
    FakeVertical vertical_;
    FakeHorizontal horizontal_;
    FakeTrigger trigger_;
};

}  // namespace

int main()
{
    // Threads inherit the signal mask of the one that creates them, so the signals are blocked
    // before the board can start any. They then stay pending for WaitForStopSignal.
    BlockStopSignals();
    SimBoard board(SimulatedRoot());
    ScreenComposer composer(board.BoardClock());
    // Registered before Start, so the command is known as soon as the socket takes requests.
    board.Control().Register("compose", "compose STEP ...: set the screen state or run passes",
                             [&composer](std::span<const std::string> words) { return composer.Run(words); });
    {
        // The first request finds the screen mapped.
        const auto hold = composer.HoldRequests();
        std::string error;
        if (!board.Start(error)) {
            std::fprintf(stderr, "screen_composer: %s\n", error.c_str());
            return 1;
        }
        // Still under `hold`: a request that arrives after Start waits in Run for the mutex until
        // this block ends.
        composer.OpenScreen(board);
    }
    WaitForStopSignal();
    // Stopped while the composer still exists, because the registered command refers to it and the
    // composer is destroyed before the board.
    board.Stop();
    return 0;
}
