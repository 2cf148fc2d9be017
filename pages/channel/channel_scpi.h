#pragma once
// The channel command table of one layout ("KEY:CH1…", "CHANnel1:…"): 22 rows and the end row.

#include <cstddef>

#include "framework/scpi/scpi_command_row.h"
#include "pages/channel/channel_layout.h"

inline constexpr size_t kChannelScpiRows = 22;

const ScpiCommandRow* ChannelScpiTable(const ChannelLayout& layout);
