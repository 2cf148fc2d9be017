#pragma once
// The handlers of the CURSor command table, grouped by the file that holds them. Each refuses
// by returning without a change or a reply.

#include <cstdint>

namespace cursor_scpi {

// Keys and settings.
void OnKey(const uint16_t[2], const char* parameter);
void OnKeyLock(const uint16_t[2], const char* parameter);
void OnKeyLockQuery(const uint16_t[2], const char* parameter);
void OnKeyLedQuery(const uint16_t[2], const char* parameter);
void OnMode(const uint16_t[2], const char* parameter);
void OnModeQuery(const uint16_t[2], const char* parameter);
void OnType(const uint16_t[2], const char* parameter);
void OnTypeQuery(const uint16_t[2], const char* parameter);
void OnSource(const uint16_t[2], const char* parameter);
void OnSourceQuery(const uint16_t[2], const char* parameter);
void OnXUnits(const uint16_t[2], const char* parameter);
void OnXUnitsQuery(const uint16_t[2], const char* parameter);

// Positions: line A or B of the vertical (X) or horizontal (Y) pair.
void OnCurAx(const uint16_t[2], const char* parameter);
void OnCurAxQuery(const uint16_t[2], const char* parameter);
void OnCurBx(const uint16_t[2], const char* parameter);
void OnCurBxQuery(const uint16_t[2], const char* parameter);
void OnCurAy(const uint16_t[2], const char* parameter);
void OnCurAyQuery(const uint16_t[2], const char* parameter);
void OnCurBy(const uint16_t[2], const char* parameter);
void OnCurByQuery(const uint16_t[2], const char* parameter);

// Values.
void OnAxValueQuery(const uint16_t[2], const char* parameter);
void OnBxValueQuery(const uint16_t[2], const char* parameter);
void OnXDeltaQuery(const uint16_t[2], const char* parameter);
void OnAyValueQuery(const uint16_t[2], const char* parameter);
void OnByValueQuery(const uint16_t[2], const char* parameter);
void OnYDeltaQuery(const uint16_t[2], const char* parameter);
void OnXyQuery(const uint16_t[2], const char* parameter);
void OnMeasureQuery(const uint16_t[2], const char* parameter);

}  // namespace cursor_scpi
