// Display, menu and panel fields of the system state.

#include <array>

#include "core/state/sys_run_info_layout.h"
#include "core/state/sys_run_state.h"
#include "core/util/wall_clock.h"
#include "platform/clock.h"

namespace sf = state_field;

namespace {

// Auto-hide delays of the menu timeout codes 0, 1 and 2; any other code never hides.
constexpr std::array<int64_t, 3> kMenuTimeoutSeconds{5, 10, 20};
constexpr int kBacklightMax = 100;

// Splits into whole seconds and the rest in microseconds: 12345 ms become 12 s and 345000 us.
TimeValue ToTimeValue(int64_t milliseconds)
{
    return {static_cast<int32_t>(milliseconds / 1000),
            static_cast<int32_t>(milliseconds % 1000 * 1000)};
}

// Drops any part below a millisecond. Times made by ToTimeValue hold whole milliseconds, so they
// come back unchanged as long as the seconds fit in 32 bits.
int64_t ToMilliseconds(TimeValue time)
{
    return int64_t{time.seconds} * 1000 + time.microseconds / 1000;
}

}  // namespace

int16_t SysRunState::GetDisplayFormat() const { return Get(sf::kDisplayFormat); }
int16_t SysRunState::GetGridType() const { return Get(sf::kGridType); }
int16_t SysRunState::GetZoomMode() const { return Get(sf::kZoomOn); }

void SysRunState::SetTimeBaseMode(int16_t mode) { Put(sf::kTimeBaseMode, mode); }
int16_t SysRunState::GetTimeBaseMode() const { return Get(sf::kTimeBaseMode); }
void SysRunState::SetXYOn(uint8_t on) { Put(sf::kXYOn, on); }
uint8_t SysRunState::GetXYOn() const { return Get(sf::kXYOn); }

// Flips between 0 and 1 and returns the new value. The remainder also brings a stray positive
// value back into that range: 2 becomes 1 and 3 becomes 0.
int SysRunState::ToggleMenuShown()
{
    const auto shown = static_cast<int16_t>((Get(sf::kMenuShown) + 1) % 2);
    Put(sf::kMenuShown, shown);
    return shown;
}
// Exactly 1 counts as shown, so any other stored value reads as hidden.
int SysRunState::IsMenuShown() const { return Get(sf::kMenuShown) == 1; }

// Stores the code unchecked; IsMenuTimeoutElapsed does the range test when it reads it.
void SysRunState::SetMenuTimeout(int16_t code) { Put(sf::kMenuTimeoutCode, code); }
int16_t SysRunState::GetMenuTimeout() const { return Get(sf::kMenuTimeoutCode); }

// Restarts the auto-hide delay. The stamp must come from the same clock that IsMenuTimeoutElapsed
// reads, or the difference between the two would mean nothing.
void SysRunState::StampKeyTime() { Store(Bytes(), sf::kLastKeyTime, ToTimeValue(clock_.NowMs())); }

// Reports 1 once the time since the last StampKeyTime reaches the delay of the stored code. It
// changes nothing, so hiding the menu is left to the caller, and the answer stays 1 until a new
// stamp or another code.
int SysRunState::IsMenuTimeoutElapsed() const
{
    const int16_t code = GetMenuTimeout();
    // The code indexes the delay table below, so a negative or too large one has to leave here.
    if (code < 0 || code >= static_cast<int>(kMenuTimeoutSeconds.size()))
        return 0;
    const int64_t elapsedMs = clock_.NowMs() - ToMilliseconds(Load(Bytes(), sf::kLastKeyTime));
    // Whole seconds are compared: with code 0, 4999 ms count as 4 and are too short, while 5000 ms
    // count as 5 and are enough.
    return elapsedMs / 1000 >= kMenuTimeoutSeconds[static_cast<size_t>(code)];
}

// The setters built on SetBoolean hand its result back to the caller; those built on SetModTwo
// further down return nothing.
int SysRunState::SetMenuTransparent(int on) { return SetBoolean(sf::kMenuTransparent, on); }
int16_t SysRunState::GetMenuTransparent() const { return Get(sf::kMenuTransparent); }
int SysRunState::SetCursorOn(int on) { return SetBoolean(sf::kCursorOn, on); }
int16_t SysRunState::IsCursorOn() const { return Get(sf::kCursorOn); }
int SysRunState::SetGuideRunning(int on) { return SetBoolean(sf::kGuideRunning, on); }
int16_t SysRunState::GetGuideRunning() const { return Get(sf::kGuideRunning); }

void SysRunState::SetSplitScreen(int value) { SetModTwo(sf::kSplitScreen, value); }
int16_t SysRunState::GetSplitScreen() const { return Get(sf::kSplitScreen); }
void SysRunState::SetTempFunc(int value) { SetModTwo(sf::kTempFunc, value); }
// Compares with 1, whereas a getter such as GetSplitScreen hands out the stored number itself.
int SysRunState::IsTempFuncOn() const { return Get(sf::kTempFunc) == 1; }
void SysRunState::SetCymometerOn(int value) { SetModTwo(sf::kCymometerOn, value); }
int SysRunState::IsCymometerOn() const { return Get(sf::kCymometerOn) == 1; }
void SysRunState::SetOemBrand(int value) { SetModTwo(sf::kOemBrand, value); }
int16_t SysRunState::IsOemBrand() const { return Get(sf::kOemBrand); }
void SysRunState::SetPrintfKEO(int value) { SetModTwo(sf::kConsoleTrace, value); }

// Accepts 0 to 100 with both ends included and returns the level stored. A level of 101 gives -1
// and the old one stays. The range also guarantees that the cast to 16 bits loses nothing.
int SysRunState::SetBacklight(int level)
{
    if (level < 0 || level > kBacklightMax)
        return -1;
    Put(sf::kBacklight, static_cast<int16_t>(level));
    return level;
}
int16_t SysRunState::GetBacklight() const { return Get(sf::kBacklight); }

// Records one turn with two times from different sources: NowMilliseconds for the time-of-day
// field and clock_ for the millisecond stamp. A later turn overwrites the earlier one, so just the
// latest is kept.
void SysRunState::NoteKnobTurn(uint16_t kind)
{
    Store(Bytes(), sf::kKnobHintTimeOfDay, ToTimeValue(NowMilliseconds()));
    Put(sf::kKnobHintStampMs, static_cast<uint64_t>(clock_.NowMs()));
    Put(sf::kKnobHintKind, kind);
}

// Returns the clock_ stamp, not the time of day, so an age must be worked out against clock_. The
// kind is optional: pass null when just the stamp is wanted.
uint64_t SysRunState::GetKnobTurn(uint16_t* kind) const
{
    if (kind)
        *kind = Get(sf::kKnobHintKind);
    return Get(sf::kKnobHintStampMs);
}

void SysRunState::SetFKnobActive(int on) { SetFlagIgnoringOthers(sf::kFKnobActive, on); }
uint16_t SysRunState::GetFKnobActive() const { return Get(sf::kFKnobActive); }

void SysRunState::SetNaviStopLed(int on) { SetFlagIgnoringOthers(sf::kNaviStopLed, on); }
uint16_t SysRunState::GetNaviStopLed() const { return Get(sf::kNaviStopLed); }

void SysRunState::SetNaviArrowLeds(int on) { SetFlagIgnoringOthers(sf::kNaviArrowLeds, on); }
uint16_t SysRunState::GetNaviArrowLeds() const { return Get(sf::kNaviArrowLeds); }

// Replaces the whole word; a caller that wants to change one bit has to read the mask first and
// merge it.
void SysRunState::SetNaviLedMask(uint32_t mask) { Put(sf::kNaviLedWord, mask); }
uint32_t SysRunState::GetNaviLedMask() const { return Get(sf::kNaviLedWord); }
void SysRunState::SetNaviOn(uint8_t on) { Put(sf::kNaviOn, on); }
uint8_t SysRunState::GetNaviOn() const { return Get(sf::kNaviOn); }

void SysRunState::SetDebugMsg(int16_t on) { Put(sf::kDebugMsg, on); }
int16_t SysRunState::IsDebugMsgOn() const { return Get(sf::kDebugMsg); }
void SysRunState::SetHoriSetting(int16_t value) { Put(sf::kHoriSetting, value); }
void SysRunState::SetFftSplitScreen(uint8_t on) { Put(sf::kFftSplitScreen, on); }
uint8_t SysRunState::GetFftSplitScreen() const { return Get(sf::kFftSplitScreen); }

void SysRunState::SetKeyTestMode(uint8_t on) { Put(sf::kKeyTestMode, on); }
uint8_t SysRunState::GetKeyTestMode() const { return Get(sf::kKeyTestMode); }
void SysRunState::SetLedTestMode(uint8_t on) { Put(sf::kLedTestMode, on); }
uint8_t SysRunState::GetLedTestMode() const { return Get(sf::kLedTestMode); }
void SysRunState::SetScreenTestMode(uint8_t on) { Put(sf::kScreenTestMode, on); }
uint8_t SysRunState::GetScreenTestMode() const { return Get(sf::kScreenTestMode); }
