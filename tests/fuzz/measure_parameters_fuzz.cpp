// The comma-separated parameters of the MEASure commands: the split and the threshold fields.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "measure/scpi/measure_scpi_parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto parts = SplitAtFirstComma(bytes)) {
        if (parts->first.size() > kMostPartChars || (parts->second && parts->second->size() > kMostPartChars))
            std::abort();
    }
    // The command engine hands its parameters over as C strings.
    const std::string text(bytes.substr(0, bytes.find('\0')));
    ParseThresholdArguments(text.c_str());
    return 0;
}
