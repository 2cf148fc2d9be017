// The decoder's record stream through the parse and every frame builder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "trigger/decode/decode_records.h"
#include "trigger/page/trigger_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and reused by every later one.
    static const std::unique_ptr<DecodeTables> tables = MakeDecodeTables();
    constexpr std::array<double, 4> kRates{1e9, 2.5e8, 0.0, 1e-300};
    if (size < 1)
        return 0;
    // The first byte picks both: its remainder by 5 the bus type, its quotient the rate, so 7
    // gives kFirstBus + 2 and 2.5e8.
    const int busType = trigger_type::kFirstBus + data[0] % 5;
    const double rate = kRates[(data[0] / 5u) % kRates.size()];
    ParseDecodeRecords(std::span<const uint8_t>(data + 1, size - 1), busType, rate, *tables);
    return 0;
}
