/*
 * Works out the run status from the shared state and the FPGA's status word and stores it per
 * acquisition. Stop and scan are decided from the state alone, so the bus is read only when
 * neither applies. With two acquisitions the second one's status is returned.
 */
#include "app/periodic_jobs.h"
#include "core/fpga/fpga_bus.h"
#include "core/state/sys_run_state.h"

namespace {

// Above 20 ms/div an auto sweep without roll is drawn as a scan.
constexpr int kLastNonScanTimebaseIndex = 25;
constexpr int16_t kAutoSweep = 0;
constexpr int kFieldBits = 4;
constexpr unsigned kFieldMask = 0x7;

int16_t StatusOfField(unsigned field)
{
    switch (field) {
    case 1:
        return run_status::kAuto;
    case 2:
        return run_status::kTriged;
    case 4:
        return run_status::kReady;
    default:
        return run_status::kArmed;
    }
}

}  // namespace

int PeriodicJobs::PollTriggerStatus()
{
    SysRunState& state = *r_.state;
    if (state.GetRunStatus(0) == run_status::kStop)
        return run_status::kStop;
    const bool multiScope = state.IsMultiScope() != 0;
    const int selected = state.GetActiveCh();
    const int record = multiScope && selected >= 0 && selected <= 1 ? selected : 0;
    if (state.GetTimebaseIndex(record) > kLastNonScanTimebaseIndex && state.GetTrigSweep() == kAutoSweep &&
        state.GetRollMode() == 0) {
        state.SetRunStatus(record, run_status::kScan);
        return run_status::kScan;
    }
    // A failed read gives -1, whose fields all come out as 7 and so count as armed.
    const auto word = static_cast<unsigned>(r_.bus->ReadRunStatus());
    const int acquisitions = multiScope ? 2 : 1;
    int16_t status = run_status::kArmed;
    for (int acq = 0; acq < acquisitions; ++acq) {
        // Four bits per acquisition: 0x21 gives auto for 0 and triggered for 1.
        status = StatusOfField(word >> (kFieldBits * acq) & kFieldMask);
        state.SetRunStatus(acq, status);
    }
    return status;
}
