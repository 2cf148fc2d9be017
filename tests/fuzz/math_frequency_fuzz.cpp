// The frequency parameter of the math filter commands.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "math/page/math_scpi_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ParseFrequency(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
