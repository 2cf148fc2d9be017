// Cali Phase: the ADC clock-phase matching the SYSTEM page runs, its console report, the
// repeated captures with the chosen phases, and the result block the overlay shows.

#include <cstdio>

#include "acquisition/calibration/adc_calibration.h"
#include "core/store/param_store.h"
#include "framework/tasks/page_event.h"
#include "framework/tasks/task_manager.h"
#include "framework/tasks/task_table.h"
#include "pages/horizontal/hori_page.h"

namespace {

constexpr uint16_t kPhaseMatchCode = 167;
constexpr int32_t kEventItem = 2;
constexpr uint8_t kPhaseMatchMark = 104;
constexpr int kCheckRounds = 20;
constexpr int kMostCaptures = 8;
constexpr size_t kFlagsPerLine = 8;

}  // namespace

// The horizontal display is removed for the whole run and added back as the last step, after the
// report, the repeated captures and the present mark, so the block is complete by then.
void TaskForHori::RunPhaseMatching()
{
    services_.tasks.RemoveDisplay(task_id::kHorizontal);
    TaskEvent reply{};
    SendPageEvent(services_.tasks, reply, task_id::kSystem, kEventItem, kPhaseMatchCode, 0);
    PhaseMatchResult& r = phaseResult_;
    // Bit n of eventValue becomes flag n, so a value of 5 sets passed[0] and passed[2] to 1 and
    // the rest to 0.
    for (size_t bit = 0; bit < r.passed.size(); ++bit)
        r.passed[bit] = static_cast<int16_t>((reply.eventValue >> bit) & 1u);
    r.match = static_cast<int16_t>(reply.values[0]);
    // The reply supplies two phases only; the third and fourth entries are fixed at 0, and the
    // report prints them as such.
    r.adcPhases = {static_cast<int16_t>(reply.values[1]), static_cast<int16_t>(reply.values[2]), 0, 0};
    r.initialPhase = static_cast<int16_t>(reply.values[3]);
    services_.params.PutU8(hori_param::kPhaseMatchMark, kPhaseMatchMark);
    PrintPhaseReport();
    RunFlyLineChecks();
    // RunFlyLineChecks sets caliError_ on each of its paths, so this store has to come after it or
    // it would save the result of an earlier run.
    services_.params.PutU8(hori_param::kCaliError, static_cast<uint8_t>(caliError_));
    r.present = 1;
    services_.tasks.AddDisplay(task_id::kHorizontal, 0, 0);
}

void TaskForHori::PrintPhaseReport() const
{
    const PhaseMatchResult& r = phaseResult_;
    std::printf("\n***************** Hori Task *********************\n");
    for (size_t i = 0; i < r.passed.size(); ++i) {
        std::printf("%d   ", r.passed[i]);
        if ((i + 1) % kFlagsPerLine == 0)
            std::printf("\n");
    }
    std::printf("Matching = %d   \n", r.match);
    std::printf("ADC1Phase = %d     \n", r.adcPhases[0]);
    std::printf("ADC2Phase = %d    \n", r.adcPhases[1]);
    std::printf("ADC3Phase = %d     \n", r.adcPhases[2]);
    std::printf("ADC4Phase = %d    \n", r.adcPhases[3]);
    std::printf("\n**************************************\n");
    std::fflush(stdout);
}

// The chosen phases must capture cleanly, round after round, within a few tries each.
void TaskForHori::RunFlyLineChecks()
{
    phaseResult_.flyLine = 1;
    for (int round = 0; round < kCheckRounds; ++round) {
        int captures = 0;
        const int result = RunAdcPhaseMatch(services_, control_, false, &captures);
        // Eight captures still pass and nine fail. A single bad round ends the check and raises
        // the error, whatever the match flag says.
        if (result < 0 || captures > kMostCaptures) {
            phaseResult_.flyLine = -1;
            caliError_ = 1;
            return;
        }
    }
    // Twenty clean rounds are not enough by themselves: without a match of 1 the error is still
    // set, while flyLine stays 1.
    caliError_ = phaseResult_.match == 1 ? 0 : 1;
}
