// A font size's two files as FontStore reads them: the input is split into the metrics file
// and the bitmap file, and glyphs are looked up across the whole 16-bit range's edges.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "framework/fonts/font_face.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose where the metrics end.
    const size_t split = std::min<size_t>(size - 2, static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8);
    const uint8_t* rest = data + 2;
    const FontFace face(std::vector<uint8_t>(rest, rest + split), std::vector<uint8_t>(rest + split, data + size));
    for (const uint32_t code : {0u, 32u, 65u, 127u, 128u, 0x4E00u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
        const auto glyph = face.Find(code);
        if (glyph && glyph->entries.size() % 3 != 0)
            std::abort();
    }
    return 0;
}
