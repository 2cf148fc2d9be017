/*
 * Provides a callable handler that ignores both of its arguments.
 */
#include "pages/display/xfer_commands_placeholder.h"

void XferCommandPlaceholder(const uint16_t[2], const char*) {}
