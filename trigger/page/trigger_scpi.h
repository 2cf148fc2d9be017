#pragma once
// The Trigger page's SCPI command table and the common end of its setters.

#include <cstdint>

#include "framework/scpi/scpi_command_row.h"

class TaskForTrigger;

// The "TRIGger" rows and the trigger keys, ended by the all-zero row.
const ScpiCommandRow* TriggerCommandTable();

// Runs the item's handler without a key (none for -1), asks for a redraw and dispatches the
// trigger; a bus type is dispatched with acquisition held.
void TrigScpiApplyTail(TaskForTrigger& page, int32_t itemId);

// The trigger rows the serial-bus subtree repeats under "SBUS:TRIGger" and "SBUS:MODE".
void TrigScpiType(const uint16_t[2], const char* parameter);
void TrigScpiTypeQuery(const uint16_t[2], const char*);
void TrigScpiSweep(const uint16_t[2], const char* parameter);
void TrigScpiSweepQuery(const uint16_t[2], const char*);
void TrigScpiCoupling(const uint16_t[2], const char* parameter);
void TrigScpiCouplingQuery(const uint16_t[2], const char*);
