// The record of the panel links a previous board left in root/run/panel-links.

#include <cstddef>
#include <cstdint>

#include "fuzz_scratch.h"
#include "platform/sim/panel/port_link_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadPortLinkRecord(Scratch().Write("panel-links", data, size));
    return 0;
}
