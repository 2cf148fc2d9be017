#pragma once
// What the ADC calibrations share when they set the instrument up: one channel's settings, the
// time base of record 0, menu items of other pages and the ADC test pattern.

#include <cstdint>

#include "acquisition/capture/dso_settings.h"
#include "acquisition/horizontal/horizontal_record.h"
#include "acquisition/vertical/vertical_tables.h"

struct AcquisitionServices;

namespace adc_cali {

inline constexpr int kDcCoupling = 0;
inline constexpr int kAcCoupling = 1;
inline constexpr int kEdgeTrigger = 0;

// The volts/div index (current and acquired) and the position, written to the record only.
void SetChannelScale(const AcquisitionServices& s, int ch, int scaleIndex, int position);
// The same with the coupling, bandwidth limit off and invert off.
void SetUpChannel(const AcquisitionServices& s, int ch, int coupling, int scaleIndex, int position);
// The time/div index of record 0 (current and acquired) with the trigger position and the
// centre reference at the middle of the record.
void SetUpTimebase(const AcquisitionServices& s, int index);
// Sets a menu item of another page; a page that is not registered takes nothing.
void SetPageItem(const AcquisitionServices& s, int32_t page, uint16_t item, uint64_t value);
// The acquisition mode and memory depth, in the state and on the acquire page.
void SetAcquisition(const AcquisitionServices& s, int mode, int depthCode);
// Both trigger levels of a source at 0.
void ClearTriggerLevels(const AcquisitionServices& s, int source);
// Edge trigger on source with auto sweep and both levels of the source at 0, programmed.
void SetEdgeTrigger(const AcquisitionServices& s, int source);
// The constant mid-code test pattern of both ADC chips on or off.
void SetAdcTestPattern(const AcquisitionServices& s, bool on);
// A text at (row, column) flushed to the screen in its 350 x 32 area.
void ShowLine(const AcquisitionServices& s, int row, int column, const char* text, uint32_t colour);

}  // namespace adc_cali
