// The LIN decoder: a break (a dominant stretch of at least 11 bit times) that a byte follows
// opens a frame; sync, protected identifier, then data bytes whose last one, before a break
// or a quiet line of two byte times, is the checksum, unless a data length is set.

#include <cmath>
#include <optional>
#include <vector>

#include "platform/decode_record_layout.h"
#include "platform/sim/fpga/bus_registers.h"
#include "platform/sim/fpga/can_lin_decoder.h"
#include "platform/sim/fpga/can_lin_protocol.h"
#include "platform/sim/fpga/dominant_line.h"

namespace {

namespace code = decode_record::code;

constexpr double kBreakLeastBits = 11;
constexpr double kByteBits = 10;
constexpr double kQuietBits = 2 * kByteBits;  // a quiet line this long ends a frame
constexpr double kWakeUpLeastNs = 250e3;
constexpr double kWakeUpMostNs = 5e6;
constexpr uint8_t kIdMask = 0x3F;

struct Settings {
    double bit;  // samples
    LinRegisterSettings lin;
};

struct Byte {
    int64_t start;
    int64_t end;
    uint8_t value;
    bool stopRecessive;
};

// A byte whose start bit begins at start; nothing when it does not end inside the window or
// its start bit is not dominant.
std::optional<Byte> ReadByte(const DominantLine& line, double bit, int64_t count, int64_t start)
{
    const auto at = [&](double bits) { return start + std::llround(bits * bit); };
    const int64_t end = at(kByteBits);
    if (end > count || line.Recessive(at(0.5)))
        return std::nullopt;
    uint8_t value = 0;
    for (int b = 0; b < 8; ++b)
        value = static_cast<uint8_t>(value | (line.Recessive(at(1.5 + b)) ? 1u << b : 0u));
    return Byte{start, end, value, line.Recessive(at(kByteBits - 0.5))};
}

bool ChecksumSound(const Settings& s, uint8_t protectedId, const std::vector<uint8_t>& data, uint8_t checksum)
{
    const bool classic = LinChecksum(protectedId, data, false) == checksum;
    const bool enhanced = LinChecksum(protectedId, data, true) == checksum;
    if (s.lin.version == kLinVersionEither)
        return classic || enhanced;
    const int version = s.lin.version == kLinVersion1 ? 1 : 2;
    return LinUsesClassicChecksum(version, protectedId & kIdMask) ? classic : enhanced;
}

// The frame after its break: records up to its checksum; where decoding goes on.
int64_t DecodeFrame(const DominantLine& line, const Settings& s, int64_t count, int64_t breakStart, int64_t syncStart,
                    BusRecordWriter& out)
{
    const int64_t quiet = std::llround(kQuietBits * s.bit);
    const std::optional<Byte> sync = ReadByte(line, s.bit, count, syncStart);
    if (!sync)
        return count;
    out.Add(code::kLinBreak, breakStart, 0, syncStart);
    out.Add(sync->value == kLinSync ? code::kLinSync : code::kLinSyncError, sync->start, sync->value, sync->end);
    // The next byte's start bit: the first dominant edge after this byte's stop bit began.
    const auto nextByte = [&](const Byte& previous) -> std::optional<int64_t> {
        const std::optional<int64_t> edge = line.NextChange(false, previous.end - std::llround(s.bit / 2));
        return edge && *edge - previous.end <= quiet ? edge : std::nullopt;
    };
    std::optional<int64_t> at = nextByte(*sync);
    const std::optional<Byte> id = at ? ReadByte(line, s.bit, count, *at) : std::nullopt;
    if (!id)
        return at ? *at : sync->end;
    const bool parityBad = LinProtectedId(id->value & kIdMask) != id->value;
    out.Add(parityBad ? code::kLinFlaggedId : code::kIdentifier, id->start,
            s.lin.sixBitId ? id->value & kIdMask : id->value, id->end);
    std::vector<Byte> bytes;
    Byte last = *id;
    bool closed = false;  // by a quiet line, a break or the data length
    int64_t resume = id->end;
    while (true) {
        at = nextByte(last);
        if (!at) {
            // Quiet for two byte times, or the window ends first and nothing is known.
            closed = line.NextChange(false, last.end - std::llround(s.bit / 2)).has_value() ||
                     count - last.end > quiet;
            break;
        }
        const std::optional<Byte> byte = ReadByte(line, s.bit, count, *at);
        if (!byte)
            break;
        if (!byte->stopRecessive) {  // the next break
            closed = true;
            resume = *at;
            break;
        }
        bytes.push_back(*byte);
        last = *byte;
        resume = byte->end;
        if (s.lin.dataLength > 0 && static_cast<int>(bytes.size()) == s.lin.dataLength + 1) {
            closed = true;
            break;
        }
    }
    // The last byte is the checksum once the frame is known to end there; a frame the window
    // cuts keeps it back, as it may be the checksum.
    std::vector<uint8_t> data;
    const size_t dataCount = bytes.empty() ? 0 : bytes.size() - 1;
    for (size_t index = 0; index < dataCount; ++index) {
        out.Add(code::kData, bytes[index].start, bytes[index].value, bytes[index].end);
        data.push_back(bytes[index].value);
    }
    if (closed && !bytes.empty()) {
        const Byte& checksum = bytes.back();
        out.Add(ChecksumSound(s, id->value, data, checksum.value) ? code::kLinChecksum : code::kLinChecksumError,
                checksum.start, checksum.value, checksum.end);
    }
    return closed ? resume : count;
}

}  // namespace

void DecodeLin(const FpgaRegisterFile& r, const SlicedLine& sliced, int64_t count, int64_t tsNs, BusRecordWriter& out)
{
    const Settings s{BusBitNs(r) / static_cast<double>(tsNs), ReadLinSettings(r)};
    if (s.bit < 1)
        return;
    const DominantLine line(sliced, CanLinIdlesHigh(r));
    const int64_t quiet = std::llround(kQuietBits * s.bit);
    const auto ns = [tsNs](int64_t samples) { return static_cast<double>(samples * tsNs); };
    int64_t from = 0;
    while (!out.Full()) {
        const std::optional<int64_t> start = line.NextChange(false, from);
        const std::optional<int64_t> end = start ? line.NextChange(true, *start) : std::nullopt;
        if (!end)
            return;
        const std::optional<int64_t> next = line.NextChange(false, *end);
        const bool followed = next && *next - *end <= quiet;
        const bool quietAfter = next ? !followed : count - *end > quiet;
        if (followed && ns(*end - *start) >= kBreakLeastBits * BusBitNs(r)) {
            from = DecodeFrame(line, s, count, *start, *next, out);
            continue;
        }
        if (quietAfter && ns(*end - *start) >= kWakeUpLeastNs && ns(*end - *start) <= kWakeUpMostNs)
            out.Add(code::kLinWakeUp, *start, 0, *end);
        from = *end;
    }
}
