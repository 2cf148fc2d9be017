/*
 * Ignores both calibration events and reports an amplitude of 0.
 */
#include "pages/system_page.h"

void TaskForSystem::RunGainCalibrationEvent(const TaskEvent&) {}
void TaskForSystem::RunPhaseMatchEvent(TaskEvent*) {}
float TaskForSystem::MeasureAmplitude(int32_t) { return 0; }
