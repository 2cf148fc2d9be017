/*
 * Builds the bit sequence of a CAN frame, and the protected identifier and checksum of a LIN
 * frame. CanFrameBits lays the fields out most significant bit first and closes them with CanCrc15
 * over what it has written; StuffCanBits then turns such a sequence into the levels sent. The
 * functions keep no state.
 */
#include "platform/sim/fpga/can_lin_protocol.h"

namespace {

constexpr uint16_t kCrcPolynomial = 0x4599;
constexpr int kStandardIdBits = 11;
constexpr int kExtensionIdBits = 18;
constexpr int kLengthCodeBits = 4;
constexpr uint8_t kFirstDiagnosticId = 0x3C;
constexpr uint8_t kLastDiagnosticId = 0x3D;

void Append(std::vector<bool>& bits, uint32_t value, int count)
{
    for (int bit = count - 1; bit >= 0; --bit)
        bits.push_back(((value >> bit) & 1u) != 0);
}

unsigned IdBit(uint8_t identifier, int bit) { return (identifier >> bit) & 1u; }

}  // namespace

uint16_t CanCrc15(const std::vector<bool>& bits)
{
    uint16_t crc = 0;
    for (const bool bit : bits) {
        const bool feedback = bit != (((crc >> 14) & 1u) != 0);
        crc = static_cast<uint16_t>((crc << 1) & 0x7FFF);
        if (feedback)
            crc ^= kCrcPolynomial;
    }
    return crc;
}

int CanHeaderBits(const CanFrame& frame)
{
    // SOF, identifier, RTR, IDE, r0 (extended: SRR and IDE, the extension, RTR, r1, r0), DLC.
    return frame.extended ? 1 + kStandardIdBits + 2 + kExtensionIdBits + 3 + kLengthCodeBits
                          : 1 + kStandardIdBits + 3 + kLengthCodeBits;
}

std::vector<bool> CanFrameBits(const CanFrame& frame)
{
    std::vector<bool> bits{false};
    if (frame.extended) {
        Append(bits, frame.identifier >> kExtensionIdBits, kStandardIdBits);
        Append(bits, 0b11, 2);  // SRR, IDE
        // Append takes only the low 18 bits, so the 11 sent above need no masking off.
        Append(bits, frame.identifier, kExtensionIdBits);
        Append(bits, frame.remote ? 0b100 : 0, 3);  // RTR, r1, r0
    } else {
        Append(bits, frame.identifier, kStandardIdBits);
        Append(bits, frame.remote ? 0b100 : 0, 3);  // RTR, IDE, r0
    }
    Append(bits, static_cast<uint32_t>(frame.lengthCode), kLengthCodeBits);
    for (const uint8_t byte : frame.data)
        Append(bits, byte, 8);
    // The CRC is computed before Append adds to the bits, so it covers the start of frame through
    // the data and not itself.
    Append(bits, CanCrc15(bits), kCanCrcBits);
    return bits;
}

std::vector<bool> StuffCanBits(const std::vector<bool>& bits)
{
    std::vector<bool> sent;
    int run = 0;
    for (const bool bit : bits) {
        if (run == kCanStuffRun) {
            sent.push_back(!sent.back());
            // The inserted bit counts towards the next run: 00000 1111 0 goes out as 00000 1 1111
            // 0 0, the second insertion following one stuffed and four own ones.
            run = 1;
        }
        run = !sent.empty() && sent.back() == bit ? run + 1 : 1;
        sent.push_back(bit);
    }
    // The stuffed field's last five equal bits get theirs too.
    if (run == kCanStuffRun)
        sent.push_back(!sent.back());
    return sent;
}

uint8_t LinProtectedId(uint8_t identifier)
{
    // Identifier 0x10 has only bit 4 set: p0 = 1 and p1 = 1 ^ 1 = 0, which gives 0x50.
    const unsigned p0 = IdBit(identifier, 0) ^ IdBit(identifier, 1) ^ IdBit(identifier, 2) ^ IdBit(identifier, 4);
    const unsigned p1 = 1u ^ IdBit(identifier, 1) ^ IdBit(identifier, 3) ^ IdBit(identifier, 4) ^ IdBit(identifier, 5);
    return static_cast<uint8_t>((identifier & 0x3Fu) | p0 << 6 | p1 << 7);
}

uint8_t LinChecksum(uint8_t protectedId, std::span<const uint8_t> data, bool enhanced)
{
    unsigned sum = enhanced ? protectedId : 0;
    for (const uint8_t byte : data) {
        sum += byte;
        // The carry is added back in: 0xF0 + 0x20 = 0x110 becomes 0x11. The sum is at most 0xFF
        // before each addition, so one subtraction is enough.
        if (sum > 0xFF)
            sum -= 0xFF;
    }
    return static_cast<uint8_t>(~sum);
}

bool LinUsesClassicChecksum(int version, uint8_t identifier)
{
    return version == 1 || identifier == kFirstDiagnosticId || identifier == kLastDiagnosticId;
}
