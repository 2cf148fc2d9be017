// DecompressBlock over damaged blocks and destinations of every size up to a screen.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "core/util/lzo_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the destination's size, in 32-byte steps up to 2 MiB.
    const size_t room = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) * 32;
    std::vector<uint8_t> destination(room);
    size_t length = 0;
    const int result = DecompressBlock(std::span<const uint8_t>(data + 2, size - 2), destination, length);
    if (result == lzo_result::kOk && length > room)
        std::abort();
    return 0;
}
