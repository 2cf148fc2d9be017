// The time and edge-count parameters of the trigger commands.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trigger/page/trigger_scpi_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QuantiseTime(ReadTriggerSeconds(text), 4e-9, true);
    ReadEdgeCount(text);
    return 0;
}
