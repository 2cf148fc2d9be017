#pragma once
// Reading the bus decoder's records back in tests: a stream drawn on its inputs, sliced over a
// window of samples, decoded with the registers' settings and parsed into rows.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/decode_record_layout.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/bus_record_decoder.h"
#include "platform/sim/fpga/sim_signals.h"

namespace bus_records_reader {

inline constexpr int64_t kTsNs = 10;

struct Record {
    uint8_t code;
    int32_t start;
    uint32_t value;
    int32_t end;
    friend bool operator==(const Record&, const Record&) = default;
};

inline std::vector<Record> Parse(const std::vector<uint8_t>& bytes)
{
    const auto word = [&bytes](size_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    };
    std::vector<Record> records;
    for (size_t at = 0; at + decode_record::kSize <= bytes.size(); at += decode_record::kSize) {
        EXPECT_EQ(word(at) >> 8, decode_record::kSync);
        records.push_back({bytes[at + 3], static_cast<int32_t>(word(at + 4)), word(at + 8),
                           static_cast<int32_t>(word(at + 12))});
    }
    EXPECT_EQ(bytes.size() % decode_record::kSize, 0u);
    return records;
}

inline BusStream Stream(std::vector<std::string> words)
{
    BusStream stream;
    const std::string error = ParseBusStream(words, stream);
    EXPECT_EQ(error, "");
    return stream;
}

// The window: the stream's inputs sliced from firstNs over count samples.
inline std::vector<uint8_t> Decode(const BusStream& stream, const FpgaRegisterFile& registers, SimTime firstNs, int64_t count)
{
    SimSignals signals(DefaultSimSignals());
    signals.SetBus(stream);
    const SimSignalSet all = signals.All();
    std::vector<SlicedLine> lines;
    for (const int input : DecodedBusInputs(registers))
        lines.push_back(SliceLine(Waveform(all[static_cast<size_t>(input)]), firstNs, kTsNs, count));
    return DecodeBusRecords(registers, lines, count, kTsNs);
}

inline std::vector<uint32_t> Values(const std::vector<Record>& records, uint8_t only = 0xFF)
{
    std::vector<uint32_t> values;
    for (const Record& record : records)
        if (only == 0xFF || record.code == only)
            values.push_back(record.value);
    return values;
}

// (code, value) of each record.
inline std::vector<std::pair<uint8_t, uint32_t>> Rows(const std::vector<Record>& records)
{
    std::vector<std::pair<uint8_t, uint32_t>> rows;
    for (const Record& record : records)
        rows.emplace_back(record.code, record.value);
    return rows;
}

// 296|298 as the programmer writes a bit time of 1e8 / baud: whole << 10 | thousandths.
inline void SetBitTime(FpgaRegisterFile& r, double baud)
{
    const double bitTime = 1e8 / baud;
    const auto whole = static_cast<uint32_t>(bitTime);
    const auto fixed = whole << 10 | static_cast<uint32_t>(std::lround((bitTime - whole) * 1000));
    r[fpga_reg::kBusFirstTimingLow] = static_cast<uint16_t>(fixed);
    r[fpga_reg::kBusFirstTimingLow + 2] = static_cast<uint16_t>(fixed >> 16);
}

}  // namespace bus_records_reader
