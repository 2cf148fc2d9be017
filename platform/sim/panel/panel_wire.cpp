/*
 * Turns byte streams into LED frames and text lines. Both splitters keep an unfinished piece
 * between Feed calls, so input may be cut anywhere, and call the sink from inside Feed.
 */
#include "platform/sim/panel/panel_wire.h"

#include <cstdio>

namespace {

constexpr uint8_t kLedFrameHeader = 0x5A;
constexpr size_t kLineMaxBytes = 256;

constexpr std::array<std::string_view, 16> kLedNames = {
    "SINGLE_RUN", "RUN", "STOP", "AUTO", "NORMAL", "SINGLE", "KNOB", "MATH",
    "REF", "CH2", "CH1", "DECODE", "CURSOR", "NAV_LEFT", "NAV_RIGHT", "NAV_STOP",
};

}  // namespace

void LedFrameSplitter::Feed(std::span<const uint8_t> bytes, const FrameSink& sink)
{
    for (const uint8_t byte : bytes) {
        // The header is looked for only between frames; inside one, 0x5A is ordinary data.
        if (pendingCount_ == 0 && byte != kLedFrameHeader)
            continue;
        pending_[pendingCount_++] = byte;
        if (pendingCount_ == pending_.size()) {
            pendingCount_ = 0;
            sink(pending_);
        }
    }
}

std::string DescribeLedFrame(const LedFrameBytes& frame)
{
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%02X %02X %02X %02X", frame[0], frame[1], frame[2], frame[3]);
    std::string text = hex;
    text += '\t';
    // 5A 0A 06 00 gives 0x060A, bits 1, 3, 9 and 10: RUN, AUTO, CH2, CH1.
    const uint32_t bits = frame[1] | (uint32_t{frame[2]} << 8);
    bool first = true;
    for (size_t bit = 0; bit < kLedNames.size(); ++bit) {
        if (!(bits & (1u << bit)))
            continue;
        if (!first)
            text += ' ';
        text += kLedNames[bit];
        first = false;
    }
    return text;
}

void LineSplitter::Feed(std::span<const uint8_t> bytes, const LineSink& sink)
{
    for (const uint8_t byte : bytes) {
        if (byte != '\n')
            pending_ += static_cast<char>(byte);
        if (byte == '\n' || pending_.size() == kLineMaxBytes) {
            // The view points into pending_, cleared right afterwards, so a sink must copy what it
            // keeps.
            sink(pending_);
            pending_.clear();
        }
    }
}
