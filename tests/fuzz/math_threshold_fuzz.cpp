// The level parameter of the FFT marker threshold command, read in volts and in decibels.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "math/page/math_scpi_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool decibels : {false, true}) {
        const std::optional<double> level = ParseThresholdLevel(text, decibels, 4.0);
        if (level && (decibels ? (*level < -60.0 || *level > 100.0) : (*level < 0.0 || *level > 4.0)))
            __builtin_trap();
    }
    return 0;
}
