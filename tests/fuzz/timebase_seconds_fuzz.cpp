// The seconds of TIMebase commands ("2.5u", "1e-3", "50ms") and the time/div step they choose.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "pages/horizontal/hori_scpi_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<double> seconds = ParseSeconds(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!seconds)
        return 0;
    if (!std::isfinite(*seconds))
        std::abort();
    TimebaseStepOf(*seconds);
    return 0;
}
