// The interface list (/proc/net/dev) that the link monitor takes its interface from.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/link_monitor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto name = FindEthInterface(std::string_view(reinterpret_cast<const char*>(data), size));
    if (name.size() > 15)
        std::abort();
    return 0;
}
