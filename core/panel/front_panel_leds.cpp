#include <unistd.h>

#include "core/panel/front_panel.h"
#include "core/panel/led_frame.h"
#include "core/state/sys_run_state.h"

namespace {

// The knobs' turns (and all but the multipurpose knob's push) leave the LEDs as they are.
bool IsKnobCode(int code) { return (code >= 67 && code <= 78) || (code >= 80 && code <= 84); }

bool TestModeRuns(const SysRunState& state)
{
    return state.GetKeyTestMode() != 0 || state.GetLedTestMode() != 0 || state.GetScreenTestMode() != 0;
}

LedState ReadLedState(const SysRunState& state)
{
    LedState leds;
    leds.runStatus = state.GetRunStatus(0);
    leds.sweep = state.GetTrigSweep();
    leds.knobUsable = state.GetFKnobActive() != 0;
    leds.sourceOnMask = state.GetSourceOnMask();
    leds.functionMask = state.GetFuncActive();
    leds.navStopFlag = state.GetNaviStopLed() != 0;
    leds.navArrowsFlag = state.GetNaviArrowLeds() != 0;
    leds.navLedWord = state.GetNaviLedMask();
    return leds;
}

}  // namespace

void FrontPanel::Bind(SysRunState* state)
{
    if (!state)
        return;
    std::lock_guard lock(ledMutex_);
    state_ = state;
}

void FrontPanel::UpdateLeds(int keyCode)
{
    if (IsKnobCode(keyCode))
        return;
    std::lock_guard lock(ledMutex_);
    if (!state_ || TestModeRuns(*state_))
        return;
    SendLedBits(BuildLedBits(ReadLedState(*state_)));
}

void FrontPanel::SetLeds(uint32_t bits)
{
    std::lock_guard lock(ledMutex_);
    SendLedBits(bits);
}

uint32_t FrontPanel::GetLedBits() const
{
    std::lock_guard lock(ledMutex_);
    return lastLedFrame_ >> 8;
}

// Called with ledMutex_ held. A frame that did not go out whole is not the last one sent, so
// the next update tries again.
void FrontPanel::SendLedBits(uint32_t bits)
{
    const LedFrame frame = MakeLedFrame(bits);
    const uint32_t word = LedFrameWord(frame);
    if (!panelPort_.IsOpen() || word == lastLedFrame_)
        return;
    const auto bytes = LedFrameBytes(frame);
    if (::write(panelPort_.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
        lastLedFrame_ = word;
}
