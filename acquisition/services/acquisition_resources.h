#pragma once
// The process-wide objects the vertical system and the trigger control reach, as the
// composition root binds them. A missing object is null.

class Clock;
class DsoCore;
class FpgaBus;
class FpgaSequences;
class FrontPanel;
class HorizontalControl;
class ParamStore;
class PromptMessages;
class SysRunState;
class TriggerCtrl;
class Ysystem;

struct AcquisitionResources {
    Ysystem* vertical = nullptr;
    HorizontalControl* horizontal = nullptr;
    TriggerCtrl* trigger = nullptr;
    SysRunState* state = nullptr;
    DsoCore* core = nullptr;
    FpgaBus* bus = nullptr;
    FpgaSequences* sequences = nullptr;
    ParamStore* params = nullptr;
    PromptMessages* prompts = nullptr;
    FrontPanel* panel = nullptr;
    Clock* clock = nullptr;
};

// Status prompts of the vertical and trigger settings.
namespace limit_prompt {
inline constexpr int kVoltage = 1;  // "Voltage Operation at limit"
inline constexpr int kBias = 2;     // "Bias Voltage Operation at limit"
inline constexpr int kTrigger = 3;  // "Trigger Operation at limit"
}  // namespace limit_prompt
