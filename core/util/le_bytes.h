#pragma once
// The little-endian accessors live with the board seam, so the simulated board's stored
// files share them.

#include "platform/le_bytes.h"
