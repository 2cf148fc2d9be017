#pragma once
// The main loop's periodic steps: the trigger-status poll (also run by the acquisition step),
// the jobs at the end of every pass (300 ms status and settled test, 1 s clock stamp, the
// delayed FPGA writes, 3 s release of a USB client's panel lock) and the frequency-counter
// read-out. Every call runs on the main thread under _SysMutex.
//
// Job times are on the monotonic clock and start as "never run", so every job is due in the
// first pass, and setting the time of day never shifts them.

#include <atomic>
#include <cstdint>
#include <optional>

class Clock;
class FpgaBus;
class FpgaSequences;
class FrontPanel;
class SysRunState;
class scpi;

// What the jobs reach, bound once by the composition root. All are required.
struct PeriodicJobResources {
    SysRunState* state = nullptr;
    FpgaBus* bus = nullptr;
    FpgaSequences* sequences = nullptr;  // the counter read-out
    FrontPanel* panel = nullptr;         // the keys a USB client locked
    scpi* engine = nullptr;              // the SCPI lock owner
    Clock* clock = nullptr;              // monotonic
    const std::atomic<uint32_t>* usbDeviceState = nullptr;  // the USB transport's state word
};

class PeriodicJobs {
public:
    explicit PeriodicJobs(const PeriodicJobResources& resources) : r_(resources) {}

    // Updates the run status of the selected acquisition(s) from the FPGA and returns it;
    // STOP is left alone and slow auto sweeps show SCAN without a register read.
    int PollTriggerStatus();
    // Once at the end of every pass, after the redraw.
    void RunPeriodicJobs();
    // Once per pass while the frequency counter is on.
    void ReadCymometer();

private:
    // True when more than `periodMs` passed since `stamp` (always for a job never run).
    static bool Due(const std::optional<int64_t>& stamp, int64_t now, int64_t periodMs);

    PeriodicJobResources r_;
    std::optional<int64_t> statusStamp_;  // 300 ms job
    std::optional<int64_t> clockStamp_;   // 1 s job
    std::optional<int64_t> lockStamp_;    // 3 s job
};
