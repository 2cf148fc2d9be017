// The CAN decoder: frames from a start of frame after a quiet bus, bits sampled mid-bit and
// re-aligned on each edge, stuff bits dropped and checked, the CRC compared.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/decode_record_layout.h"
#include "platform/sim/fpga/bus_registers.h"
#include "platform/sim/fpga/can_lin_decoder.h"
#include "platform/sim/fpga/can_lin_protocol.h"
#include "platform/sim/fpga/dominant_line.h"

namespace {

namespace code = decode_record::code;

constexpr double kIdleBits = 10;  // a quiet bus before a start of frame the decoder was not waiting for
constexpr double kResyncReach = 0.25;  // of a bit time: how far an edge pulls the bit grid
constexpr int kStandardIdBits = 11;
constexpr int kExtensionIdBits = 18;
constexpr int kLengthCodeBits = 4;
constexpr int kMostDataBytes = 8;
constexpr int kOverloadReachBits = 2;  // a flag starting in the intermission's first two bits

// One frame's bits from its start of frame on.
class FrameReader {
public:
    enum class Status { Ok, WindowEnd, StuffError };

    FrameReader(const DominantLine& line, double bit, int64_t count, int64_t startOfFrame)
        : line_(line), bit_(bit), count_(count), at_(static_cast<double>(startOfFrame))
    {
    }

    // A bit as sent, stuff bits included; false past the window.
    bool Raw(bool& recessive)
    {
        if (const std::optional<int64_t> edge =
                line_.ChangeWithin(Sample(at_ - kResyncReach * bit_), Sample(at_ + kResyncReach * bit_)))
            at_ = static_cast<double>(*edge);
        if (Sample(at_ + bit_) > count_)
            return false;
        recessive = line_.Recessive(Sample(at_ + bit_ / 2));
        bitStart_ = at_;
        at_ += bit_;
        return true;
    }
    // A bit of the stuffed fields, its stuff bit dropped.
    Status Next(bool& recessive)
    {
        if (run_ == kCanStuffRun) {
            bool stuff = false;
            if (!Raw(stuff))
                return Status::WindowEnd;
            if (stuff == last_)
                return Status::StuffError;
            last_ = stuff;
            run_ = 1;
        }
        if (!Raw(recessive))
            return Status::WindowEnd;
        run_ = run_ > 0 && recessive == last_ ? run_ + 1 : 1;
        last_ = recessive;
        bits_.push_back(recessive);
        return Status::Ok;
    }
    // bits bits, most significant first; start and end of the field.
    Status Field(int bits, uint32_t& value, int64_t& start)
    {
        value = 0;
        for (int index = 0; index < bits; ++index) {
            bool recessive = false;
            if (const Status status = Next(recessive); status != Status::Ok)
                return status;
            if (index == 0)
                start = BitStart();
            value = value << 1 | (recessive ? 1u : 0u);
        }
        return Status::Ok;
    }
    int64_t BitStart() const { return Sample(bitStart_); }
    int64_t BitEnd() const { return Sample(bitStart_ + bit_); }
    // The frame's bits so far, stuff bits dropped.
    const std::vector<bool>& Bits() const { return bits_; }
    bool LastRecessive() const { return last_; }

private:
    static int64_t Sample(double at) { return std::llround(at); }

    const DominantLine& line_;
    double bit_;
    int64_t count_;
    double at_;
    double bitStart_ = 0;
    int run_ = 0;
    bool last_ = false;
    std::vector<bool> bits_;
};

// Where decoding goes on after a frame, and whether the decoder knows the bus is idle there.
struct Resume {
    int64_t from;
    bool synced;
};

// A flag: six or more dominant bits, from where the run began to where it ends.
std::optional<Resume> Flag(const DominantLine& line, uint8_t eventCode, int64_t inside, BusRecordWriter& out)
{
    const int64_t start = line.LevelSince(inside);
    const std::optional<int64_t> end = line.NextChange(true, inside);
    if (!end)
        return std::nullopt;
    out.Add(eventCode, start, 0, *end);
    return Resume{*end, false};
}

// A stuff error: an error flag when the run is dominant, else a bit error where it broke.
std::optional<Resume> StuffError(const DominantLine& line, const FrameReader& frame, BusRecordWriter& out)
{
    if (!frame.LastRecessive())
        return Flag(line, code::kCanErrorFrame, frame.BitStart(), out);
    out.Add(code::kCanBitError, frame.BitStart(), 0, frame.BitEnd());
    return Resume{frame.BitEnd(), false};
}

std::optional<Resume> DecodeFrame(const DominantLine& line, double bit, int64_t count, int64_t startOfFrame,
                                  BusRecordWriter& out)
{
    using Status = FrameReader::Status;
    FrameReader frame(line, bit, count, startOfFrame);
    bool recessive = false;
    const auto fail = [&](Status status) {
        return status == Status::StuffError ? StuffError(line, frame, out) : std::nullopt;
    };
    if (const Status status = frame.Next(recessive); status != Status::Ok)
        return fail(status);
    uint32_t identifier = 0;
    int64_t idStart = 0;
    uint32_t flags = 0;  // RTR or SRR, then IDE
    int64_t unused = 0;
    if (const Status status = frame.Field(kStandardIdBits, identifier, idStart); status != Status::Ok)
        return fail(status);
    const int64_t idEnd = frame.BitEnd();
    if (const Status status = frame.Field(2, flags, unused); status != Status::Ok)
        return fail(status);
    const bool extended = (flags & 1u) != 0;
    bool remote = (flags & 2u) != 0;
    if (extended) {
        uint32_t extension = 0;
        if (const Status status = frame.Field(kExtensionIdBits, extension, unused); status != Status::Ok)
            return fail(status);
        identifier = identifier << kExtensionIdBits | extension;
        out.Add(code::kCanExtendedId, idStart, identifier, frame.BitEnd());
        uint32_t rtr = 0;
        if (const Status status = frame.Field(3, rtr, unused); status != Status::Ok)  // RTR, r1, r0
            return fail(status);
        remote = (rtr & 4u) != 0;
    } else {
        out.Add(code::kIdentifier, idStart, identifier, idEnd);
        if (const Status status = frame.Next(recessive); status != Status::Ok)  // r0
            return fail(status);
    }
    uint32_t lengthCode = 0;
    int64_t fieldStart = 0;
    if (const Status status = frame.Field(kLengthCodeBits, lengthCode, fieldStart); status != Status::Ok)
        return fail(status);
    out.Add(code::kCanLength, fieldStart, lengthCode, frame.BitEnd());
    const int dataBytes = remote ? 0 : std::min(static_cast<int>(lengthCode), kMostDataBytes);
    for (int byte = 0; byte < dataBytes; ++byte) {
        uint32_t value = 0;
        if (const Status status = frame.Field(8, value, fieldStart); status != Status::Ok)
            return fail(status);
        out.Add(code::kData, fieldStart, value, frame.BitEnd());
    }
    const uint16_t expected = CanCrc15(frame.Bits());
    uint32_t crc = 0;
    if (const Status status = frame.Field(kCanCrcBits, crc, fieldStart); status != Status::Ok)
        return fail(status);
    out.Add(code::kCanCrc, fieldStart, crc, frame.BitEnd());
    if (crc != expected)
        out.Add(code::kCanBitError, fieldStart, crc, frame.BitEnd());
    // A stuff bit may follow the CRC's last five equal bits; the delimiter always does.
    bool delimiter = false;
    if (const Status status = frame.Next(delimiter); status != Status::Ok)
        return fail(status);
    bool acknowledgeSlot = false;
    if (!frame.Raw(acknowledgeSlot))
        return std::nullopt;
    out.Add(code::kCanAcknowledge, frame.BitStart(), acknowledgeSlot ? 1 : 0, frame.BitEnd());
    bool ignored = false;
    if (!frame.Raw(ignored))  // ACK delimiter
        return std::nullopt;
    int64_t endStart = 0;
    for (int index = 0; index < kCanEndOfFrameBits; ++index) {
        if (!frame.Raw(ignored))
            return std::nullopt;
        if (index == 0)
            endStart = frame.BitStart();
    }
    const int64_t endOfFrame = frame.BitEnd();
    out.Add(code::kCanEndOfFrame, endStart, 0, endOfFrame);
    const std::optional<int64_t> next = line.NextChange(false, endOfFrame);
    if (next && *next < endOfFrame + std::llround(kOverloadReachBits * bit))
        return Flag(line, code::kCanOverload, *next, out);
    return Resume{endOfFrame + std::llround(kCanIntermissionBits * bit), true};
}

}  // namespace

void DecodeCan(const FpgaRegisterFile& r, const SlicedLine& sliced, int64_t count, int64_t tsNs, BusRecordWriter& out)
{
    const double bit = BusBitNs(r) / static_cast<double>(tsNs);
    if (bit < 1)
        return;
    const DominantLine line(sliced, CanLinIdlesHigh(r));
    Resume resume{0, false};
    while (!out.Full()) {
        const std::optional<int64_t> start = line.NextChange(false, resume.from);
        if (!start)
            return;
        // A window that opens inside a frame: wait for a quiet bus.
        if (!resume.synced && *start - line.LevelSince(*start - 1) < std::llround(kIdleBits * bit)) {
            resume.from = *start + 1;
            continue;
        }
        const std::optional<Resume> after = DecodeFrame(line, bit, count, *start, out);
        if (!after)
            return;
        resume = *after;
    }
}
