#pragma once
// The process-wide objects the vertical and horizontal systems and the trigger control reach,
// each as the interface its callers use, as the composition root binds them. A missing object
// is null.

class AcquiredFrames;
class BusTriggerTiming;
class Clock;
class DsoCore;
class FpgaBus;
class FpgaSequences;
class FrontPanel;
class HorizontalControl;
class ParamStore;
class PromptMessages;
class SysRunState;
class TriggerLevelKeeper;
class VerticalRefresh;
class VerticalScaleReadout;

struct AcquisitionResources {
    // The vertical system: the trigger control reads its scales, the horizontal system
    // reprograms its positions and gains with a new screen window.
    const VerticalScaleReadout* vertical = nullptr;
    VerticalRefresh* verticalRefresh = nullptr;
    HorizontalControl* horizontal = nullptr;
    // The trigger control: the vertical system keeps its levels; the horizontal system reads
    // the timing of the serial-bus triggers (none: registers 300/302 are left alone).
    TriggerLevelKeeper* trigger = nullptr;
    const BusTriggerTiming* busTiming = nullptr;
    SysRunState* state = nullptr;
    // The acquisition core: the vertical system and the trigger control only ask about the
    // frame in memory; the horizontal system drives the read-out.
    AcquiredFrames* core = nullptr;
    DsoCore* dsoCore = nullptr;
    FpgaBus* bus = nullptr;
    FpgaSequences* sequences = nullptr;
    ParamStore* params = nullptr;
    PromptMessages* prompts = nullptr;
    FrontPanel* panel = nullptr;
    // The fixed settle sleeps and the settled-flag poll.
    Clock* clock = nullptr;
};

// Status prompts of the vertical and trigger settings.
namespace limit_prompt {
inline constexpr int kVoltage = 1;  // "Voltage Operation at limit"
inline constexpr int kBias = 2;     // "Bias Voltage Operation at limit"
inline constexpr int kTrigger = 3;  // "Trigger Operation at limit"
}  // namespace limit_prompt
