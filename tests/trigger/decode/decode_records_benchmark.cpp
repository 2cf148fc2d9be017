// The parse of a full deep buffer of decoder records (10,240,000 bytes) against a loop that
// only byte-swaps the same records into a plain array, in the same run: the parse runs on the
// main loop after every deep read-out and should cost at most twice the bare copy.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/decode_record_layout.h"
#include "trigger/decode/decode_records.h"
#include "trigger/page/trigger_items.h"

namespace {

constexpr size_t kStreamBytes = 10'240'000;
constexpr size_t kRecords = (kStreamBytes - decode_record::kStreamHeaderBytes) / decode_record::kSize;
constexpr double kSampleRate = 1e9;

void PutBe32(uint8_t* out, uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
        out[byte] = static_cast<uint8_t>(value >> (24 - 8 * byte));
}

// RS232 characters back to back, 1000 samples each.
const std::vector<uint8_t>& Stream()
{
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> bytes(kStreamBytes, 0);
        bytes[0] = 0xAA;
        bytes[1] = 0x55;
        for (size_t index = 0; index < kRecords; ++index) {
            uint8_t* record = bytes.data() + decode_record::kStreamHeaderBytes + index * decode_record::kSize;
            PutBe32(record + decode_record::kSyncOffset, decode_record::kSync << 8 | decode_record::code::kData);
            PutBe32(record + decode_record::kStartOffset, static_cast<uint32_t>(index * 1000));
            PutBe32(record + decode_record::kValueOffset, static_cast<uint32_t>(index & 0xFF));
            PutBe32(record + decode_record::kEndOffset, static_cast<uint32_t>(index * 1000 + 900));
        }
        return bytes;
    }();
    return stream;
}

uint32_t Be32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

void ByteSwapIntoArray(benchmark::State& run)
{
    const std::vector<uint8_t>& stream = Stream();
    std::vector<std::array<uint32_t, 4>> words(kRecords);
    for (auto _ : run) {
        const uint8_t* record = stream.data() + decode_record::kStreamHeaderBytes;
        for (size_t index = 0; index < kRecords; ++index, record += decode_record::kSize)
            words[index] = {Be32(record), Be32(record + 4), Be32(record + 8), Be32(record + 12)};
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ByteSwapIntoArray)->Unit(benchmark::kMillisecond);

void ParseDecodeRecordsFullStream(benchmark::State& run)
{
    const std::vector<uint8_t>& stream = Stream();
    const std::unique_ptr<DecodeTables> tables = MakeDecodeTables();
    for (auto _ : run) {
        ParseDecodeRecords(stream, trigger_type::kRs232, kSampleRate, *tables);
        benchmark::DoNotOptimize(tables->events.count);
        benchmark::ClobberMemory();
    }
    run.counters["rows"] = static_cast<double>(tables->events.count);
}
BENCHMARK(ParseDecodeRecordsFullStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
