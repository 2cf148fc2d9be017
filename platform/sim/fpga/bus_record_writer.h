#pragma once
// Writes the decoder's event records as the firmware parses them, up to the most a deep
// read-out holds.

#include <cstdint>
#include <vector>

#include "platform/decode_record_layout.h"

inline constexpr size_t kMostBusRecords = 640'000;

class BusRecordWriter {
public:
    explicit BusRecordWriter(std::vector<uint8_t>& out) : out_(out) {}
    bool Full() const { return out_.size() / decode_record::kSize >= kMostBusRecords; }
    void Add(uint8_t eventCode, int64_t start, uint32_t value, int64_t end)
    {
        if (Full())
            return;
        Put(decode_record::kSync, 3);
        out_.push_back(eventCode);
        Put(static_cast<uint32_t>(start), 4);
        Put(value, 4);
        Put(static_cast<uint32_t>(end), 4);
    }

private:
    void Put(uint32_t value, int bytes)
    {
        for (int byte = bytes - 1; byte >= 0; --byte)
            out_.push_back(static_cast<uint8_t>(value >> (8 * byte)));
    }
    std::vector<uint8_t>& out_;
};
