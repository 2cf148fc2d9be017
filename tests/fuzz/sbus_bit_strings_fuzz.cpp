// The bit-string parameters of the serial-bus commands through every reader of a run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "trigger/page/sbus_bit_strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::optional<std::string> run = ReadBitRun(text, (data[0] & 1u) != 0);
    if (!run)
        return 0;
    BitRunValue(*run, data[0] % 12);
    I2cDataValue(*run, data[0] % 7);
    SpiPatternValue(*run, data[0]);
    BinaryDigits(static_cast<uint32_t>(run->size()), data[0] % 40);
    return 0;
}
