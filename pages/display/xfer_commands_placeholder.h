#pragma once
// Stands in for the screen-picture and waveform-transfer commands of the Display page's table
// until the screen-capture and transfer module is built: each answers nothing and changes
// nothing. A row needs a handler, since a null one ends the table.

#include <cstdint>

void XferCommandPlaceholder(const uint16_t index[2], const char* parameter);
