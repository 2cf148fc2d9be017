// Key emulation, the key locks and the LED queries. Emulated keys go to the front-panel key
// ring, so the main loop handles them as panel keys; the locks hold back only panel frames.

#include <array>
#include <optional>
#include <string>

#include "core/panel/front_panel.h"
#include "core/state/sys_run_state.h"
#include "framework/draw/test_screen_tables.h"
#include "framework/prompts/prompt_messages.h"
#include "framework/scpi/scpi.h"
#include "framework/scpi/scpi_parameters.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi.h"
#include "pages/system/system_scpi_binding.h"
#include "pages/system/system_scpi_handlers.h"
#include "pages/system/system_scpi_keys.h"
#include "pages/system/system_scpi_support.h"
#include "platform/clock.h"

namespace {

// The window of a Knob key. PostAccumulated picks between the two windows and hands the choice to
// the key's accumulator along with the current time.
constexpr int64_t kKnobWindowMs = 200;
constexpr int64_t kFastKnobWindowMs = 100;
constexpr int kLockedPrompt = 81;
constexpr int kUnlockedPrompt = 82;

// The keys of "KEY:LOCK?", one flag character each, in the key self-test's order.
constexpr std::array<uint16_t, 52> kLockReportKeys{
    40, 41, 44, 66, 91, 51, 48, 89, 32, 33, 34, 35, 36, 37, 38, 39, 52, 53, 54, 55, 56, 57, 58, 59, 60, 90,
    62, 63, 46, 92, 43, 93, 49, 50, 85, 83, 84, 72, 70, 71, 75, 73, 74, 82, 80, 81, 69, 67, 68, 78, 76, 77};
// This ties the number of flags to the rows of the key self-test, so a row added there stops the
// build until the list above follows. It checks the count only; the order has to be kept by hand.
static_assert(kLockReportKeys.size() == test_screen::kKeyRows);

// The LED bit behind each character of "KEY:LED?".
constexpr std::array<int, 15> kLedReportBits{10, 9, 7, 1, 0, 12, 11, 8, 13, 15, 14, 3, 4, 5, 6};

// These four are bit numbers in the LED word, not character positions in the "KEY:LED?" reply: bit
// 3 is the twelfth character there.
constexpr int kSweepAutoLedBit = 3;
constexpr int kSweepNormalLedBit = 4;
constexpr int kSweepSingleLedBit = 5;
constexpr int kMultipurposeLedBit = 6;

// Passes one knob command through the key's accumulator. An event is posted only when Next returns
// a step count, and that count becomes the event's value.
void PostAccumulated(SystemScpiBinding& binding, size_t key)
{
    const SystemKey& emulated = kSystemKeys[key];
    const AcquisitionServices& services = binding.Page().Services();
    const bool fast = emulated.post == KeyPost::FastKnob;
    // The slot counts only the accumulated keys that come earlier in kSystemKeys: VPKNLeft has
    // index 17 but slot 2, after FKNLeft and FKNRight. A key that isn't accumulated would get the
    // slot of the next one that is, so only the Knob and FastKnob cases may come here.
    KnobAccumulator& knob = binding.Knob(AccumulatorSlot(key));
    const std::optional<int16_t> steps = knob.Next(services.clock.NowMs(), fast ? kFastKnobWindowMs : kKnobWindowMs);
    if (!steps)
        return;
    services.panel.PostKeyEvent(emulated.code, *steps);
    // Reached only after an event was posted, so a call without steps neither restarts the count
    // nor asks for a redraw.
    if (fast) {
        knob.ResetCount();
        services.state.RequestRedraw();
    }
}

// Replies 1 or 0 for one bit: with LED bits 0x28, bit 3 gives 1 and bit 4 gives 0. Without a bound
// page nothing is sent.
void ReplyLedBit(int bit)
{
    if (TaskForSystem* page = BoundSystemPage())
        ReplyInteger((page->Services().panel.GetLedBits() >> bit) & 1U);
}

}  // namespace

// The key's row in kSystemKeys decides what is posted: "KEY:VBKNLeft" posts code 67 with value 1,
// "KEY:F1" code 33 with value 0. The command's parameter is ignored. The switch has no default, so
// a new KeyPost value posts nothing until it gets a case.
void EmulateKey(size_t key, const char*)
{
    SystemScpiBinding* binding = BoundSystemScpi();
    if (!binding || key >= kSystemKeys.size())
        return;
    const SystemKey& emulated = kSystemKeys[key];
    const AcquisitionServices& services = binding->Page().Services();
    switch (emulated.post) {
    case KeyPost::Code:
        services.panel.PostKeyEvent(emulated.code, 0);
        break;
    case KeyPost::CodeWithOne:
        services.panel.PostKeyEvent(emulated.code, 1);
        break;
    case KeyPost::CodeWithOneRedraw:
        services.panel.PostKeyEvent(emulated.code, 1);
        services.state.RequestRedraw();
        break;
    case KeyPost::Knob:
    case KeyPost::FastKnob:
        PostAccumulated(*binding, key);
        break;
    }
}

// The lock is filed under the key's code, not its index in kSystemKeys. A parameter that gives no
// keyword value leaves the lock as it is.
void SetKeyLockOf(size_t key, const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int16_t> flag = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (page && flag && key < kSystemKeys.size())
        page->Services().panel.SetKeyLock(kSystemKeys[key].code, *flag);
}

void ReplyKeyLockOf(size_t key)
{
    if (TaskForSystem* page = BoundSystemPage(); page && key < kSystemKeys.size())
        ReplyInteger(page->Services().panel.GetKeyLock(kSystemKeys[key].code));
}

void OnSystemLock(const uint16_t[2], const char* parameter)
{
    TaskForSystem* page = BoundSystemPage();
    const std::optional<int16_t> flag = FindKeywordValue(kScpiOnOffKeywords, parameter);
    if (!page || !flag)
        return;
    const AcquisitionServices& services = page->Services();
    // FindKeywordValue has already turned the text into a number; 1 locks and any other value
    // unlocks.
    if (*flag == 1) {
        services.panel.LockAllKeys();
        services.prompts.Show(kLockedPrompt);
    } else {
        services.panel.UnlockAllKeys();
        services.prompts.Show(kUnlockedPrompt);
    }
}

void OnSystemLockQuery(const uint16_t[2], const char*)
{
    if (TaskForSystem* page = BoundSystemPage())
        ReplyInteger(page->Services().panel.IsPanelLocked() ? 1 : 0);
}

void OnKeyLocksQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    std::string flags;
    // One character per listed code, the first for code 40. Only a lock value of exactly 1 shows
    // as '1'.
    for (const uint16_t code : kLockReportKeys)
        flags += page->Services().panel.GetKeyLock(code) == 1 ? '1' : '0';
    scpi::ReplyText(flags.c_str());
}

void OnKeyLedsQuery(const uint16_t[2], const char*)
{
    TaskForSystem* page = BoundSystemPage();
    if (!page)
        return;
    // Read once, so that all the characters describe the same moment. A word of 0x0400 sets only
    // the first character, because bit 10 leads the report.
    const uint32_t leds = page->Services().panel.GetLedBits();
    std::string flags;
    for (const int bit : kLedReportBits)
        flags += ((leds >> bit) & 1U) != 0 ? '1' : '0';
    scpi::ReplyText(flags.c_str());
}

void OnRunStopLedQuery(const uint16_t[2], const char*)
{
    // Answered from the run status rather than the LED word: 2 when stopped, 1 in every other
    // state.
    if (TaskForSystem* page = BoundSystemPage())
        ReplyInteger(page->Services().state.GetRunStatus(0) == run_status::kStop ? 2 : 1);
}

void OnSweepAutoLedQuery(const uint16_t[2], const char*) { ReplyLedBit(kSweepAutoLedBit); }
void OnSweepNormalLedQuery(const uint16_t[2], const char*) { ReplyLedBit(kSweepNormalLedBit); }
void OnSweepSingleLedQuery(const uint16_t[2], const char*) { ReplyLedBit(kSweepSingleLedBit); }
void OnMultipurposeLedQuery(const uint16_t[2], const char*) { ReplyLedBit(kMultipurposeLedBit); }

// This is also the length of the "KEY:LOCK?" reply, which the assertion on kLockReportKeys keeps
// equal.
int KeyTestKeyCount() { return test_screen::kKeyRows; }
