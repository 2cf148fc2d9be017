// The picture cache's BMP reader: a file it takes must give every pixel from inside its bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "framework/draw/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bmp = ParseBmp24(std::span<const uint8_t>(data, size));
    // A picture without rows loads without pixels: nothing to read.
    if (!bmp || bmp->height == 0)
        return 0;
    // The corners and the middle: a stride or height that lies reads outside the bytes here.
    const uint32_t lastRow = bmp->height - 1;
    const uint32_t lastColumn = bmp->width - 1;
    for (const uint32_t row : {0u, lastRow / 2, lastRow})
        for (const uint32_t column : {0u, lastColumn / 2, lastColumn})
            bmp->StoredPixel(row, column);
    return 0;
}
