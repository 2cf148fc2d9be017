/*
 * Declares the remote-command handlers through which the FFT settings are changed and read. They
 * share one signature, so that a single command table can hold them. Setters take their value from
 * `parameter`, and queries ignore it and send a reply. The settings themselves live in the Math
 * page's menu items and FFT state, so the handlers keep nothing between calls.
 */
#pragma once
// The handlers of the FFT rows of the Math command table.

#include <cstdint>

namespace math_fft_scpi {

void OnWindow(const uint16_t index[2], const char* parameter);
void OnWindowQuery(const uint16_t index[2], const char* parameter);
void OnVertical(const uint16_t index[2], const char* parameter);
void OnVerticalQuery(const uint16_t index[2], const char* parameter);
void OnPoints(const uint16_t index[2], const char* parameter);
void OnPointsQuery(const uint16_t index[2], const char* parameter);
// Reads back what OnCentre sets; the names differ, but the two belong together.
void OnFrequencyQuery(const uint16_t index[2], const char* parameter);
void OnStart(const uint16_t index[2], const char* parameter);
void OnStartQuery(const uint16_t index[2], const char* parameter);
void OnEnd(const uint16_t index[2], const char* parameter);
void OnEndQuery(const uint16_t index[2], const char* parameter);
void OnCentre(const uint16_t index[2], const char* parameter);
void OnWidth(const uint16_t index[2], const char* parameter);
void OnWidthQuery(const uint16_t index[2], const char* parameter);
void OnRealTime(const uint16_t index[2], const char* parameter);
void OnRealTimeQuery(const uint16_t index[2], const char* parameter);
void OnAverage(const uint16_t index[2], const char* parameter);
void OnAverageQuery(const uint16_t index[2], const char* parameter);
// The count is limited to 2 to 512 and needs no power of two, unlike the counts the spectrum
// average menu sets.
void OnAverageCount(const uint16_t index[2], const char* parameter);
void OnAverageCountQuery(const uint16_t index[2], const char* parameter);
void OnMaxHold(const uint16_t index[2], const char* parameter);
void OnMaxHoldQuery(const uint16_t index[2], const char* parameter);
void OnMinHold(const uint16_t index[2], const char* parameter);
void OnMinHoldQuery(const uint16_t index[2], const char* parameter);
void OnResetTraces(const uint16_t index[2], const char* parameter);
void OnMarkType(const uint16_t index[2], const char* parameter);
void OnMarkTypeQuery(const uint16_t index[2], const char* parameter);
// Depends on OnMarkType having chosen a type other than OFF.
void OnMarkSource(const uint16_t index[2], const char* parameter);
void OnMarkSourceQuery(const uint16_t index[2], const char* parameter);
void OnMarkPoints(const uint16_t index[2], const char* parameter);
void OnMarkPointsQuery(const uint16_t index[2], const char* parameter);
void OnThresholdLevel(const uint16_t index[2], const char* parameter);
void OnThresholdLevelQuery(const uint16_t index[2], const char* parameter);
// An action without a value: `parameter` is ignored and there is no query.
void OnManualPeak(const uint16_t index[2], const char* parameter);
void OnTracking(const uint16_t index[2], const char* parameter);
void OnTrackingQuery(const uint16_t index[2], const char* parameter);
void OnMarkList(const uint16_t index[2], const char* parameter);
void OnMarkListQuery(const uint16_t index[2], const char* parameter);
// Answers with a data block although its name doesn't end in Query.
void OnMarkData(const uint16_t index[2], const char* parameter);

}  // namespace math_fft_scpi
