#pragma once
// What the parts of auto set-up share: the frame wait with the extreme-code read, the offset
// term of a measured span, the scale of a channel, the settle pause and the search with its
// time-out kept apart from its other failure.

#include <array>
#include <cstdint>
#include <optional>

#include "acquisition/auto_setup/auto_setup.h"
#include "acquisition/auto_setup/auto_setup_context.h"
#include "acquisition/capture/dso_settings.h"
#include "acquisition/services/acquisition_services.h"
#include "acquisition/vertical/vertical_tables.h"
#include "core/state/source_ids.h"

namespace auto_setup {

inline constexpr int kBothChannels = 3;
inline constexpr int16_t kAcCoupling = 1;
inline constexpr int16_t kGroundCoupling = 2;
// A signal that reaches past these codes leaves the screen.
inline constexpr int kScreenTopCode = 226;
inline constexpr int kScreenBottomCode = 28;

inline bool InMask(int mask, int ch) { return (mask & (1 << ch)) != 0; }
inline int NoSignalBit(int ch) { return kAutoNoSignalCh1 << ch; }

// The largest and smallest ADC code of each channel since the last restart.
struct Peaks {
    std::array<int, kInputChannels> high{};
    std::array<int, kInputChannels> low{};
};

// Waits for the frame the last restart asked for (register 846 = 3 under MultiScope, else
// register 804 nonzero; 1 ms polls, 2000 at most) and reads the extreme codes. Nothing on a
// time-out or a failed read.
std::optional<Peaks> WaitForPeaks(const AutoSetupContext& ctx);

// How far the middle of the signal lies from the centre code; 0 in AC coupling, which removes
// the mean anyway.
int OffsetTerm(const AutoSetupContext& ctx, int ch, int high, int low);
// The span of `codes` in volts at the channel's volts/div index.
float SpanVolts(const AutoSetupContext& ctx, int ch, int codes);

// The channel at the context's volts/div index, programmed.
void ApplyScale(const AutoSetupContext& ctx, int ch);
// The pause after a change.
void Settle(const AutoSetupContext& ctx);

struct SearchOutcome {
    int result = 0;  // AutoScaleSearch's result
    bool timedOut = false;
    int noSignalBits = 0;  // also when the search ended early
};
SearchOutcome RunScaleSearch(AutoSetupContext& ctx, int mask);

// Page ids and the items auto set-up sets on them; an item of a page not registered (or
// without a menu) stays as it is.
inline constexpr std::array<int32_t, kInputChannels> kChannelPage{6, 7};
inline constexpr int32_t kTriggerPage = 8;
inline constexpr int32_t kAcquirePage = 9;
inline constexpr int32_t kDisplayPage = 10;
inline constexpr int32_t kHorizontalPage = 11;
inline constexpr int32_t kTrigSourceItem = 1;
inline constexpr int32_t kTrigSweepItem = 175;
inline constexpr int32_t kTrigCouplingItem = 176;
void SetPageItem(const AutoSetupContext& ctx, int32_t page, int32_t item, int64_t value);

// The trigger source, a source other than CH1 and CH2 taken as CH1.
int16_t ChannelTriggerSource(const AutoSetupContext& ctx);

// The records the run sets up: record 1 serves CH2 under MultiScope.
inline int RecordsInUse(const AutoSetupContext& ctx) { return ctx.MultiScope != 0 ? 2 : 1; }
// The time base of every record in use at the context's per-record index.
void ApplyTimebase(const AutoSetupContext& ctx);

}  // namespace auto_setup
