#pragma once
// What a whole-screen pass of the drawer reads and steers besides the system state and the
// traces. The composition root binds them once; a missing one skips the piece it feeds.

#include <functional>

class Clock;
class PromptMessages;
class TaskManager;
class TemperatureDiagnosticsSource;
class ZoomSpanSource;

struct KeoScreenInputs {
    TaskManager* tasks = nullptr;
    PromptMessages* prompts = nullptr;
    // The monotonic clock the prompts, the knob stamps and the idle refresh are timed on;
    // without it no pass draws.
    const Clock* clock = nullptr;
    const ZoomSpanSource* zoomSpan = nullptr;
    const TemperatureDiagnosticsSource* temperatures = nullptr;
    // Runs once the shutdown screen is on show: the power goes. When it returns, the pass
    // that drew the screen ends there.
    std::function<void()> powerOff;
};
