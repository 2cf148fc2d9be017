/*
 * Reads the frequency counters into per-channel slots and publishes the usable results, scaled for
 * display, to the system state. Multi-scope mode covers slots 0 and 1, otherwise just the trigger
 * source.
 */
#include <array>

#include "app/periodic_jobs.h"
#include "core/fpga/fpga_sequences.h"
#include "core/state/sys_run_state.h"
#include "core/text/unit_scaling.h"

namespace {

constexpr uint16_t kStatusNoReading = 0xFFFF;
constexpr uint16_t kStatusValid = 0;
constexpr uint16_t kStatusValidAlt = 255;
constexpr uint16_t kStatusNoSignal = 0xFFFE;
constexpr int kBothChannels = 1;
constexpr int kOneChannel = 0;

}  // namespace

void PeriodicJobs::ReadCymometer()
{
    SysRunState& state = *r_.state;
    const int trigSource = state.GetTrigSource();
    const bool multiScope = state.IsMultiScope() != 0;
    std::array<double, kCounterChannels> freq{};
    std::array<uint16_t, kCounterChannels> status{};
    // A slot the read leaves untouched keeps this code, matches neither branch below, and so
    // leaves the earlier published value standing.
    status.fill(kStatusNoReading);
    if (multiScope)
        r_.sequences->ReadCountersAlt(kBothChannels, 0, freq, status);
    else
        r_.sequences->ReadCounters(kOneChannel, trigSource, freq, status);
    const int first = multiScope ? 0 : trigSource;
    const int last = multiScope ? 1 : trigSource;
    for (int slot = first; slot <= last; ++slot) {
        // A trigger source without a counter slot must not index the arrays.
        if (slot < 0 || slot >= static_cast<int>(kCounterChannels))
            continue;
        const auto i = static_cast<size_t>(slot);
        if (status[i] == kStatusValid || status[i] == kStatusValidAlt) {
            ScaledValue shown;
            ScaleFreqUnit(shown, freq[i]);
            state.SetCymometerValue(slot, freq[i], shown.value, static_cast<uint8_t>(shown.code));
        } else if (status[i] == kStatusNoSignal) {
            // The display value and unit code become 0, while the raw frequency is passed as read.
            state.SetCymometerValue(slot, freq[i], 0.0, 0);
        }
    }
}
