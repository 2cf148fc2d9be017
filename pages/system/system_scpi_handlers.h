#pragma once
// The handlers of the SYSTEM command table, grouped by the file that holds them. Each takes
// the numeric suffixes and the parameter text (null without one); a refused command changes
// nothing and sends no reply.

#include <cstdint>

// Run control, identification and the instrument's fixed facts (system_scpi_identity.cpp).
void OnIdentityQuery(const uint16_t index[2], const char* parameter);
void OnReset(const uint16_t index[2], const char* parameter);
void OnOperationCompleteQuery(const uint16_t index[2], const char* parameter);
void OnProcessStatusQuery(const uint16_t index[2], const char* parameter);
void OnRun(const uint16_t index[2], const char* parameter);
void OnStop(const uint16_t index[2], const char* parameter);
void OnAuto(const uint16_t index[2], const char* parameter);
void OnErrorClear(const uint16_t index[2], const char* parameter);
void OnErrorQuery(const uint16_t index[2], const char* parameter);
void OnInfoQuery(const uint16_t index[2], const char* parameter);
void OnSerialNumber(const uint16_t index[2], const char* parameter);
void OnSerialNumberQuery(const uint16_t index[2], const char* parameter);
void OnSelectedChannelQuery(const uint16_t index[2], const char* parameter);
void OnScreenGeometryQuery(const uint16_t index[2], const char* parameter);

// Key locks and LEDs (system_scpi_keys.cpp); the key rows themselves are generated.
void OnSystemLock(const uint16_t index[2], const char* parameter);
void OnSystemLockQuery(const uint16_t index[2], const char* parameter);
void OnKeyLocksQuery(const uint16_t index[2], const char* parameter);
void OnKeyLedsQuery(const uint16_t index[2], const char* parameter);
void OnRunStopLedQuery(const uint16_t index[2], const char* parameter);
void OnSweepAutoLedQuery(const uint16_t index[2], const char* parameter);
void OnSweepNormalLedQuery(const uint16_t index[2], const char* parameter);
void OnSweepSingleLedQuery(const uint16_t index[2], const char* parameter);
void OnMultipurposeLedQuery(const uint16_t index[2], const char* parameter);

// Settings transfer (system_scpi_setup.cpp).
void OnSetupLine(const uint16_t index[2], const char* parameter);
void OnSetupQuery(const uint16_t index[2], const char* parameter);

// Positions in codes and pixels (system_scpi_positions.cpp).
void OnTriggerPosition(const uint16_t index[2], const char* parameter);
void OnTriggerPositionQuery(const uint16_t index[2], const char* parameter);
void OnChannelPosition(const uint16_t index[2], const char* parameter);
void OnChannelPositionQuery(const uint16_t index[2], const char* parameter);
void OnTimebasePosition(const uint16_t index[2], const char* parameter);
void OnTimebasePositionQuery(const uint16_t index[2], const char* parameter);

// Scale and offset in volts (system_scpi_vertical.cpp).
void OnChannelScale(const uint16_t index[2], const char* parameter);
void OnChannelScaleQuery(const uint16_t index[2], const char* parameter);
void OnChannelOffset(const uint16_t index[2], const char* parameter);
void OnChannelOffsetQuery(const uint16_t index[2], const char* parameter);

// Trigger levels in volts (system_scpi_levels.cpp).
void OnTriggerLevel(const uint16_t index[2], const char* parameter);
void OnTriggerLevelQuery(const uint16_t index[2], const char* parameter);
void OnTriggerLevelLow(const uint16_t index[2], const char* parameter);
void OnTriggerLevelLowQuery(const uint16_t index[2], const char* parameter);
void OnTriggerLevelHigh(const uint16_t index[2], const char* parameter);
void OnTriggerLevelHighQuery(const uint16_t index[2], const char* parameter);
void OnTriggerLevelAutoSet(const uint16_t index[2], const char* parameter);
