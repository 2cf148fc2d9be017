// How the CAN and LIN streams draw their bursts: bit times of dominant and recessive level.

#include "platform/sim/fpga/bus_track.h"
#include "platform/sim/fpga/can_lin_protocol.h"

namespace {

constexpr double kLinWakeUpNs = 1e6;  // within the 250 us..5 ms a wake-up pulse lasts
constexpr double kLinWakeUpGapBits = 30;  // longer than the two byte times that end a frame
constexpr double kLinInterFrameBits = 12;
constexpr uint8_t kLinBadSync = 0x54;
constexpr uint8_t kLinParityFlip = 0x80;
constexpr int kUartDataBits = 8;

// One line whose recessive level is the high or the low one, sent a bit time at a time.
class BitSender {
public:
    BitSender(double bitNs, bool recessiveHigh) : line_(recessiveHigh), bitNs_(bitNs), recessiveHigh_(recessiveHigh) {}
    void Send(bool recessive, double bits = 1)
    {
        line_.Set(t_, recessive == recessiveHigh_);
        t_ += bits * bitNs_;
    }
    // A LIN byte: start bit, 8 data bits from the least significant, stop bit.
    void SendByte(uint8_t value)
    {
        Send(false);
        for (int bit = 0; bit < kUartDataBits; ++bit)
            Send(((value >> bit) & 1u) != 0);
        Send(true);
    }
    BusDrawing Done() const { return {{line_}, t_}; }

private:
    BusTrack line_;
    double bitNs_;
    bool recessiveHigh_;
    double t_ = 0;
};

}  // namespace

// Frames follow each other after their intermission. An error flag replaces frame n's data
// right after its length code; an overload flag follows frame n's end of frame.
BusDrawing DrawCan(const BusStream& s)
{
    BitSender line(s.BitNs(), !s.canHigh);
    for (size_t index = 0; index < s.canFrames.size(); ++index) {
        const CanFrame& frame = s.canFrames[index];
        const int number = static_cast<int>(index) + 1;
        const std::vector<bool> bits = CanFrameBits(frame);
        if (number == s.errorAt) {
            const std::vector<bool> header(bits.begin(), bits.begin() + CanHeaderBits(frame));
            for (const bool bit : StuffCanBits(header))
                line.Send(bit);
            line.Send(false, kCanFlagBits);
            line.Send(true, kCanDelimiterBits + kCanIntermissionBits);
            continue;
        }
        for (const bool bit : StuffCanBits(bits))
            line.Send(bit);
        line.Send(true);                    // CRC delimiter
        line.Send(number == s.nakAt);       // ACK slot
        line.Send(true, 1 + kCanEndOfFrameBits);  // ACK delimiter, end of frame
        if (number == s.overloadAt) {
            line.Send(false, kCanFlagBits);
            line.Send(true, kCanDelimiterBits);
        }
        line.Send(true, kCanIntermissionBits);
    }
    return line.Done();
}

// Each frame: break and delimiter, sync, protected identifier, data, checksum.
BusDrawing DrawLin(const BusStream& s)
{
    BitSender line(s.BitNs(), !s.linInverted);
    if (s.wakeup) {
        line.Send(false, kLinWakeUpNs / s.BitNs());
        line.Send(true, kLinWakeUpGapBits);
    }
    for (size_t index = 0; index < s.linFrames.size(); ++index) {
        const LinFrame& frame = s.linFrames[index];
        const int number = static_cast<int>(index) + 1;
        line.Send(false, kLinBreakBits);
        line.Send(true);
        line.SendByte(number == s.badSyncAt ? kLinBadSync : kLinSync);
        const auto protectedId =
            static_cast<uint8_t>(LinProtectedId(frame.identifier) ^ (number == s.badParityAt ? kLinParityFlip : 0));
        line.SendByte(protectedId);
        for (const uint8_t byte : frame.data)
            line.SendByte(byte);
        const bool enhanced = !LinUsesClassicChecksum(s.linVersion, frame.identifier);
        const uint8_t checksum = LinChecksum(protectedId, frame.data, enhanced);
        line.SendByte(number == s.badChecksumAt ? static_cast<uint8_t>(~checksum) : checksum);
        line.Send(true, kLinInterFrameBits);
    }
    return line.Done();
}
