#include "platform/sim/fpga/bus_record_decoder.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/decode_record_layout.h"
#include "platform/fpga_bus_kinds.h"
#include "platform/fpga_registers.h"
#include "platform/sim/fpga/can_lin_decoder.h"

namespace {

namespace code = decode_record::code;

constexpr uint32_t kTenBitPrefix = 0x1E;  // 11110xx, the first byte of a 10-bit address
constexpr int64_t kIdleBits = 10;

bool Bit(uint16_t value, int position) { return ((value >> position) & 1u) != 0; }

// UART: polarity 1 idles high; bit order 0 sends the most significant bit first.
void DecodeUart(const FpgaRegisterFile& r, const SlicedLine& line, int64_t count, int64_t tsNs, BusRecordWriter& out)
{
    const uint16_t mode = r[fpga_reg::kBusMode];
    const double bit = BusBitNs(r) / static_cast<double>(tsNs);
    const int dataBits = std::clamp(r[fpga_reg::kRs232Data] & 0xF, 5, 8);
    const int parity = (mode >> 8) & 3;  // 0 none, 1 odd, 2 even
    const int stopBits = Bit(mode, 2) ? 2 : 1;
    const bool idleHigh = UartIdlesHigh(r);
    const bool msbFirst = !Bit(mode, 1);
    if (bit < 1)
        return;
    const int frameBits = 1 + dataBits + (parity != 0 ? 1 : 0) + stopBits;
    const auto at = [&](int64_t start, double bits) { return start + static_cast<int64_t>(std::llround(bits * bit)); };
    const auto one = [&](int64_t sample) { return line.HighAt(sample) == idleHigh; };
    // The first character needs an idle stretch of a whole frame before it, so a window that
    // opens inside a frame does not read its middle as a start. Once synced, the next start
    // edge comes after the middle of the first stop bit; a line still active there (a
    // framing error) starts the next character right at the frame's end.
    bool synced = false;
    int64_t from = 0;
    int64_t previousEnd = 0;
    while (!out.Full()) {
        int64_t start = previousEnd;
        if (!synced || one(from)) {
            size_t toggle = line.ToggleFrom(from);
            while (toggle < line.toggles.size() && line.HighAfterToggle(toggle) == idleHigh)
                ++toggle;
            if (toggle == line.toggles.size())
                return;
            start = line.toggles[toggle];
            const int64_t idleSince = toggle > 0 ? line.toggles[toggle - 1] : line.startsHigh == idleHigh ? 0 : start;
            if (!synced && start - idleSince < at(0, frameBits)) {
                from = start + 1;
                continue;
            }
        }
        const int64_t end = at(start, frameBits);
        if (end > count)
            return;
        if (one(at(start, 0.5))) {
            synced = false;
            from = start + 1;
            continue;
        }
        uint32_t value = 0;
        int ones = 0;
        for (int b = 0; b < dataBits; ++b) {
            const bool set = one(at(start, 1.5 + b));
            ones += set ? 1 : 0;
            value |= static_cast<uint32_t>(set) << (msbFirst ? dataBits - 1 - b : b);
        }
        bool parityBad = false;
        if (parity != 0)
            parityBad = (ones + (one(at(start, 1.5 + dataBits)) ? 1 : 0)) % 2 != (parity == 1 ? 1 : 0);
        bool framingBad = false;
        for (int s = 0; s < stopBits; ++s)
            framingBad |= !one(at(start, frameBits - stopBits + s + 0.5));
        out.Add(framingBad ? code::kFramingError : parityBad ? code::kParityError : code::kData, start, value, end);
        synced = true;
        from = at(start, frameBits - stopBits + 0.5);
        previousEnd = end;
    }
}

// One change of either I2C line, in time order.
struct I2cChange {
    int64_t sample;
    bool clock;  // else the data line
    bool high;
};

std::vector<I2cChange> Merge(const SlicedLine& scl, const SlicedLine& sda)
{
    std::vector<I2cChange> changes;
    for (size_t t = 0; t < scl.toggles.size(); ++t)
        changes.push_back({scl.toggles[t], true, scl.HighAfterToggle(t)});
    for (size_t t = 0; t < sda.toggles.size(); ++t)
        changes.push_back({sda.toggles[t], false, sda.HighAfterToggle(t)});
    // At the same sample the data change comes first: it was set while the clock was low.
    std::stable_sort(changes.begin(), changes.end(), [](const I2cChange& a, const I2cChange& b) {
        return a.sample != b.sample ? a.sample < b.sample : !a.clock && b.clock;
    });
    return changes;
}

void DecodeI2c(const SlicedLine& scl, const SlicedLine& sda, BusRecordWriter& out)
{
    bool clockHigh = scl.startsHigh;
    bool inFrame = false;
    int bits = 0;
    uint32_t byte = 0;
    int64_t byteStart = 0;
    int bytesInFrame = 0;
    uint32_t firstByte = 0;
    int64_t addressStart = 0;
    int64_t byteEnd = 0;
    for (const I2cChange& change : Merge(scl, sda)) {
        if (out.Full())
            return;
        if (!change.clock) {
            if (clockHigh) {  // START (falling) or STOP (rising)
                inFrame = !change.high;
                bits = 0;
                byte = 0;
                bytesInFrame = 0;
            }
            continue;
        }
        clockHigh = change.high;
        if (!inFrame || !change.high)
            continue;
        const bool data = sda.HighAt(change.sample);
        if (bits == 0)
            byteStart = change.sample;
        if (bits < 8) {
            byte = byte << 1 | (data ? 1u : 0u);
            if (++bits == 8)
                byteEnd = change.sample;
            continue;
        }
        const int64_t ackAt = change.sample;
        // The acknowledge bit: low acknowledges.
        const uint32_t acknowledged = data ? 0 : 1;
        ++bytesInFrame;
        if (bytesInFrame == 1) {
            firstByte = byte;
            addressStart = byteStart;
        }
        const bool tenBit = firstByte >> 3 == kTenBitPrefix;
        if (bytesInFrame == 1 && !tenBit) {
            out.Add((byte & 1) != 0 ? code::kAddressRead : code::kAddressWrite, byteStart, byte >> 1, byteEnd);
            out.Add(code::kAcknowledge, ackAt, acknowledged, ackAt);
        } else if (bytesInFrame == 2 && tenBit) {
            const uint32_t address = (firstByte >> 1 & 3u) << 8 | byte;
            out.Add((firstByte & 1) != 0 ? code::kAddressRead : code::kAddressWrite, addressStart, address, byteEnd);
            out.Add(code::kAcknowledge, ackAt, acknowledged, ackAt);
        } else if (bytesInFrame > 1) {
            out.Add(code::kData, byteStart, byte, byteEnd);
            out.Add(code::kAcknowledge, ackAt, acknowledged, ackAt);
        }
        bits = 0;
        byte = 0;
    }
}

// SPI: 338 bit 0 samples on the rising clock edge, bit 1 keeps MOSI uninverted; 336 holds the
// word width in bits 1..6 and MSB first in bit 15. A clock gap of 300|302 samples or more, or
// of 10 clock periods (the default idle time of a second outlasts any record), starts a new word.
void DecodeSpi(const FpgaRegisterFile& r, const SlicedLine& clock, const SlicedLine& mosi, BusRecordWriter& out)
{
    const bool rising = Bit(r[fpga_reg::kSpiCount], 0);
    const bool inverted = !Bit(r[fpga_reg::kSpiCount], 1);
    const int width = (r[fpga_reg::kSpiMode] >> 1) & 0x3F;
    const bool msbFirst = Bit(r[fpga_reg::kSpiMode], 15);
    const int64_t idleSamples = RegisterPair32(r, fpga_reg::kBusSecondTimingLow);
    if (width < 1 || width > 32)
        return;
    int bits = 0;
    uint32_t word = 0;
    int64_t wordStart = 0;
    int64_t lastEdge = -1;
    int64_t period = 0;
    for (size_t toggle = 0; toggle < clock.toggles.size() && !out.Full(); ++toggle) {
        if (clock.HighAfterToggle(toggle) != rising)
            continue;
        const int64_t sample = clock.toggles[toggle];
        const int64_t gap = lastEdge >= 0 ? sample - lastEdge : 0;
        if ((idleSamples > 0 && gap >= idleSamples) || (period > 0 && gap >= kIdleBits * period))
            bits = 0;
        else if (gap > 0)
            period = gap;
        lastEdge = sample;
        if (bits == 0) {
            word = 0;
            wordStart = sample;
        }
        const uint32_t bit = mosi.HighAt(sample) != inverted ? 1u : 0u;
        word |= bit << (msbFirst ? width - 1 - bits : bits);
        if (++bits == width) {
            out.Add(code::kData, wordStart, word, sample);
            bits = 0;
        }
    }
}

}  // namespace

std::vector<uint8_t> DecodeBusRecords(const FpgaRegisterFile& r, const std::vector<SlicedLine>& lines, int64_t count,
                                      int64_t tsNs)
{
    std::vector<uint8_t> records;
    BusRecordWriter out(records);
    if (lines.size() != DecodedBusInputs(r).size() || lines.empty())
        return records;
    switch (r[fpga_reg::kBusKind]) {
    case bus_kind::kRs232:
        DecodeUart(r, lines[0], count, tsNs, out);
        break;
    case bus_kind::kI2c:
        DecodeI2c(lines[0], lines[1], out);
        break;
    case bus_kind::kSpi:
        DecodeSpi(r, lines[0], lines[1], out);
        break;
    case bus_kind::kCan:
        DecodeCan(r, lines[0], count, tsNs, out);
        break;
    case bus_kind::kLin:
        DecodeLin(r, lines[0], count, tsNs, out);
        break;
    default:
        break;
    }
    return records;
}
