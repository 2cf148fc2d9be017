#pragma once
// The WAVeform transfer settings: which trace, in which format and which stretch of it the
// transfer commands send. The Display page's commands set them; the transfer commands read
// them. Both run on the SCPI job worker under _SysMutex.

#include <cstdint>

namespace xfer_mode {
inline constexpr int32_t kNormal = 0;
inline constexpr int32_t kRaw = 1;
}  // namespace xfer_mode

struct WaveformXferSettings {
    int32_t mode = xfer_mode::kNormal;
    int32_t source = 0;  // 0 CH1, 1 CH2, 2 MATH
    int32_t format = 1;  // 0 WORD, 1 BYTE, 2 ASCII
    uint16_t points = 1000;
    int32_t start = 0;
    int32_t stop = -1;
};

// The process-wide record.
WaveformXferSettings& WaveformXfer();
