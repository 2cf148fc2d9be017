/*
 * Counts, for each 32-bit column word, the rows that carry trace bits, and fails the frame at the
 * first column over the limit.
 */
#include "pages/system/raw_frame_check.h"

#include "core/util/le_bytes.h"

namespace {

constexpr size_t kFirstColumnWord = 1;
// A row has 700 / 4 = 175 words, so words 0 and 174 stay out.
constexpr size_t kLastColumnWord = 173;
constexpr uint32_t kTraceBits = 0x7F7F7F7F;
constexpr size_t kMostRowsPerColumn = 15;

}  // namespace

bool RawFrameIsClean(std::span<const uint8_t, kRawFrameBytes> frame)
{
    for (size_t word = kFirstColumnWord; word <= kLastColumnWord; ++word) {
        size_t rows = 0;
        for (size_t row = 0; row < kRawFrameRows; ++row)
            if ((LoadLe<uint32_t>(frame, row * kRawFrameRowBytes + word * 4) & kTraceBits) != 0)
                ++rows;
        if (rows > kMostRowsPerColumn)
            return false;
    }
    return true;
}
