/*
 * Answers the measurement engine's questions by passing each call to one of four live objects: run
 * state, vertical system, horizontal system or acquisition core. Nothing is cached, so two calls
 * can give different answers if the state changes between them, and the caller's lock has to span
 * all the reads that must agree.
 */
#include "measure/engine/live_measure_acquisition.h"

#include "acquisition/capture/dso_core.h"
#include "acquisition/horizontal/xsystem.h"
#include "acquisition/vertical/ysystem.h"
#include "core/state/sys_run_state.h"

// The run state group; arguments and results go through unchanged except where a flag becomes a
// bool.
int16_t LiveMeasureAcquisition::GetWaveType() const { return state_.GetWaveType(); }
int16_t LiveMeasureAcquisition::GetZoomMode() const { return state_.GetZoomMode(); }
int16_t LiveMeasureAcquisition::GetRunStatus(int acq) const { return state_.GetRunStatus(acq); }
uint64_t LiveMeasureAcquisition::GetFuncActive() const { return state_.GetFuncActive(); }
// The run state's flag counts as true for any value other than 0.
bool LiveMeasureAcquisition::IsMultiScope() const { return state_.IsMultiScope() != 0; }
uint8_t LiveMeasureAcquisition::GetRollMode() const { return state_.GetRollMode(); }
bool LiveMeasureAcquisition::GetIndependentMode() const { return state_.GetIndependentMode() != 0; }
int16_t LiveMeasureAcquisition::GetTrigSource() const { return state_.GetTrigSource(); }
double LiveMeasureAcquisition::GetCymometerValue(int ch) const { return state_.GetCymometerValue(ch); }

// Settings of one source from the vertical system; the source number is passed on without a range
// check.
int LiveMeasureAcquisition::GetChPos(int source) const { return vertical_.GetChPos(source); }
int LiveMeasureAcquisition::GetChScaleIndex(int source) const { return vertical_.GetChScaleIndex(source); }
float LiveMeasureAcquisition::GetProbeRatio(int source) const { return vertical_.GetProbeRatio(source); }
int LiveMeasureAcquisition::GetChVernier(int source) const { return vertical_.GetChVernier(source); }
float LiveMeasureAcquisition::GetChFineScale(int source) const { return vertical_.GetChFineScale(source); }

// The timebase in three forms, each read from its own call, so one cannot stand in for another.
int LiveMeasureAcquisition::GetTimebaseIndex(int source) const { return horizontal_.GetTimebaseIndex(source); }
int LiveMeasureAcquisition::GetAcqTimebaseIndex(int source) const { return horizontal_.GetAcqTimebaseIndex(source); }
int LiveMeasureAcquisition::GetWindowTimebaseIndex(int source) const
{
    return horizontal_.GetWindowTimebaseIndex(source);
}
uint16_t LiveMeasureAcquisition::GetStartPx(int acq) const { return horizontal_.GetStartPx(acq); }
uint16_t LiveMeasureAcquisition::GetEndPx(int acq) const { return horizontal_.GetEndPx(acq); }

// The core writes straight into the caller's buffer, whose length travels with the span. The
// result is handed back untouched, so callers still have to tell a count from 0 and -1.
int LiveMeasureAcquisition::GetMeasureSamples(int ch, std::span<uint16_t> out)
{
    return core_.GetMeasureSamples(ch, out);
}
double LiveMeasureAcquisition::GetMeasurePointsPerPixel(int ch) const { return core_.GetMeasurePointsPerPixel(ch); }
int LiveMeasureAcquisition::CopyTraceWords(int source, std::span<uint16_t> out)
{
    return core_.CopyTraceWords(source, out);
}
// The roll position and its wrapped flag come from separate calls and describe one moment only if
// both are made under the same hold of the lock.
uint32_t LiveMeasureAcquisition::GetRollIndex() const { return core_.GetRollIndex(); }
int16_t LiveMeasureAcquisition::GetRollWrapped() const { return core_.GetRollWrapped(); }
uint32_t LiveMeasureAcquisition::GetScanCount() const { return core_.GetScanCount(); }
