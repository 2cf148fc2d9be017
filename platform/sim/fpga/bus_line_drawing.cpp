// How each bus draws its burst on its lines: one bit time at a time, as edges.

#include <algorithm>
#include <bit>

#include "platform/sim/fpga/bus_track.h"

namespace {

constexpr double kGapBits = 20;
constexpr int kTenBitPrefix = 0xF0;

int OnesIn(uint32_t value) { return std::popcount(value); }

// Index 0 is the first bit on the wire, whichever end of the word that is.
bool BitOf(uint32_t word, int index, int width, bool msbFirst)
{
    return ((word >> (msbFirst ? width - 1 - index : index)) & 1u) != 0;
}

BusDrawing DrawUart(const BusStream& s)
{
    const double bit = s.BitNs();
    BusTrack line(s.idleHigh);
    // A one has the idle level, so the start bit, a zero, always leaves it.
    const auto level = [&s](bool one) { return one == s.idleHigh; };
    double t = 0;
    for (size_t index = 0; index < s.words.size(); ++index) {
        const uint32_t character = s.words[index];
        // Characters count from 1 for the error positions, so a position of 0 spoils none.
        const int number = static_cast<int>(index) + 1;
        line.Set(t, level(false));
        t += bit;
        for (int b = 0; b < s.dataBits; ++b, t += bit)
            line.Set(t, level(BitOf(character, b, s.dataBits, s.msbFirst)));
        if (s.parity != UartParity::None) {
            const bool even = OnesIn(character) % 2 == 0;
            // 0x41 has two ones, so odd parity sends a 1 and even parity a 0. The next line flips
            // that bit in the character chosen for a parity error.
            const bool parityBit = (s.parity == UartParity::Odd) == even;
            line.Set(t, level(parityBit != (number == s.parityErrorAt)));
            t += bit;
        }
        line.Set(t, level(number != s.framingErrorAt));
        t += bit * s.stopBits;
    }
    // Brings the line back to idle even when the last character ended in a framing error.
    line.Set(t, level(true));
    return {{line}, t};
}

// Quarter bit times: data changes while the clock is low, the clock is high in the middle half.
BusDrawing DrawI2c(const BusStream& s)
{
    const double q = s.BitNs() / 4;
    BusTrack scl(true);
    BusTrack sda(true);
    double t = 0;
    // Expects the clock low and leaves it low, so data never changes under a high clock, which
    // would read as START or STOP.
    const auto bit = [&](bool high) {
        sda.Set(t, high);
        scl.Set(t + q, true);
        scl.Set(t + 3 * q, false);
        t += 4 * q;
    };
    const auto byte = [&](uint32_t value, bool acknowledged) {
        for (int b = 0; b < 8; ++b)
            bit(BitOf(value, b, 8, true));
        bit(!acknowledged);
    };
    for (const I2cTransfer& transfer : s.transfers) {
        // START: the data line falls while the clock is still high, and the clock follows half a
        // bit later.
        t += q;
        sda.Set(t, false);
        t += 2 * q;
        scl.Set(t, false);
        t += q;
        const uint32_t direction = transfer.read ? 1 : 0;
        if (transfer.tenBit) {
            // Address 0x2A5 for a write goes out as 0xF4, then 0xA5. Both bytes share the first
            // acknowledge flag, so acknowledged needs one entry more than there are data bytes.
            byte(static_cast<uint32_t>(kTenBitPrefix | (transfer.address >> 8) << 1) | direction, transfer.acknowledged[0]);
            byte(transfer.address & 0xFFu, transfer.acknowledged[0]);
        } else {
            byte(static_cast<uint32_t>(transfer.address) << 1 | direction, transfer.acknowledged[0]);
        }
        for (size_t index = 0; index < transfer.bytes.size(); ++index)
            byte(transfer.bytes[index], transfer.acknowledged[index + 1]);
        // STOP: the data line is pulled low under a low clock first, so that its rise under the
        // high clock is a real edge.
        sda.Set(t, false);
        t += q;
        scl.Set(t, true);
        t += q;
        sda.Set(t, true);
        t += 2 * q;
    }
    return {{scl, sda}, t};
}

// Each bit: the clock idles its first half and is active its second; the data sit around
// the sampling edge.
BusDrawing DrawSpi(const BusStream& s)
{
    const double bit = s.BitNs();
    BusTrack clock(s.clockIdleHigh);
    BusTrack mosi(false);
    // The first edge rises if the clock idles low. When the second edge samples instead, the data
    // move half a bit later, so they still change half a bit before their sampling edge.
    const bool samplesFirstEdge = s.sampleRising != s.clockIdleHigh;
    const double dataShift = samplesFirstEdge ? 0 : bit / 2;
    double t = bit;
    for (const uint32_t word : s.words)
        for (int b = 0; b < s.width; ++b, t += bit) {
            mosi.Set(t + dataShift, BitOf(word, b, s.width, s.msbFirst));
            clock.Set(t + bit / 2, !s.clockIdleHigh);
            clock.Set(t + bit, s.clockIdleHigh);
        }
    // Waits half a bit after the last clock edge, which may be the one that samples the last bit.
    mosi.Set(t + bit / 2, false);
    return {{clock, mosi}, t + bit};
}

BusDrawing Draw(const BusStream& s)
{
    switch (s.kind) {
    case BusStreamKind::Uart:
        return DrawUart(s);
    case BusStreamKind::I2c:
        return DrawI2c(s);
    case BusStreamKind::Spi:
        return DrawSpi(s);
    case BusStreamKind::Can:
        return DrawCan(s);
    case BusStreamKind::Lin:
        return DrawLin(s);
    case BusStreamKind::Off:
        break;
    }
    return {};
}

}  // namespace

// Measures by drawing the whole burst, so the length agrees with what DrawBusLines draws.
double BusBurstNs(const BusStream& stream) { return Draw(stream).burstNs; }

std::vector<BusLine> DrawBusLines(const BusStream& stream)
{
    const BusDrawing drawing = Draw(stream);
    // Without a set period the burst repeats after 20 idle bit times: at 1000 ns a bit, 20,000 ns
    // after its end.
    const double periodNs = stream.periodNs > 0 ? stream.periodNs : drawing.burstNs + kGapBits * stream.BitNs();
    std::vector<BusLine> lines;
    // Lines keep the order of the tracks, clock before data for I2C and SPI.
    for (const BusTrack& track : drawing.tracks)
        lines.push_back({track.Pattern(periodNs), stream.lowVolts, stream.highVolts});
    return lines;
}
