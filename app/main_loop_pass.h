#pragma once
// One pass of the main loop: the self-test screens, or one key event routed to the pages, the
// acquisition step, the page hooks, the redraw and the periodic jobs, under _SysMutex.

#include <array>
#include <cstdint>
#include <functional>

#include "app/instrument.h"

inline constexpr int64_t kPassSleepMs = 10;
inline constexpr int64_t kSelfTestSleepMs = 50;
inline constexpr size_t kKeyBufferBytes = 50;

// Steps the pass runs, under _SysMutex, that live in their own modules; an empty one is skipped.
struct MainLoopServices {
    // One step of the key, LED or screen self-test.
    std::function<void()> runTestScreens;
    // The trigger-status poll: the new run status of acquisition 0. Empty: the stored one.
    std::function<int16_t()> pollTriggerStatus;
    // The frequency counter's read-out, while the counter is on.
    std::function<void()> readCymometer;
    std::function<void()> runPeriodicJobs;
    // The USB-disk notice, between the frame processing and the Utility page's tick.
    std::function<void()> checkUDiskNotice;
    // Told at the end of every pass, whatever the pass did.
    std::function<void()> passEnded;
};

// What a pass keeps for the next ones.
struct MainLoopState {
    // The run status taken by the last pass (or its acquisition step); none before the first.
    int16_t lastRunStatus = -1;
    std::array<uint8_t, kKeyBufferBytes> keyBuffer{};
};

enum class PassEnd {
    Done,      // sleep kPassSleepMs before the next pass
    KeyLocked, // the next pass starts at once
    SelfTest,  // sleep kSelfTestSleepMs
};

PassEnd RunMainLoopPass(const Instrument& parts, MainLoopState& loop, const MainLoopServices& services);

// Runs passes for ever, sleeping on the instrument's clock between them.
[[noreturn]] void RunMainLoop(const Instrument& parts, const MainLoopServices& services);
