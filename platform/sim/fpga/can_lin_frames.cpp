/*
 * Parses the typed descriptions of CAN and LIN frames into frame structures, with frames separated
 * by semicolons. Both parsers return an empty string on success and otherwise a message that can
 * be shown to the user. They collect frames in a local list and hand it over only at the end, so a
 * bad frame anywhere leaves the caller's list as it was.
 */
#include "platform/sim/fpga/can_lin_frames.h"

#include <optional>

#include "platform/sim/fpga/bus_stream_text.h"

namespace {

constexpr size_t kMostDataBytes = 8;
constexpr size_t kStandardIdDigits = 3;
constexpr size_t kExtendedIdDigits = 8;
constexpr uint32_t kMostStandardId = 0x7FF;
constexpr uint32_t kMostExtendedId = 0x1FFFFFFF;
constexpr uint32_t kMostLinId = 0x3F;
constexpr uint32_t kMostLengthCode = 15;

std::string Quoted(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.push_back('\'');
    quoted.append(text);
    quoted.push_back('\'');
    return quoted;
}

// Fills in the part after '#': either R with an optional length code, or data bytes. The frame may
// be partly filled when an error is returned, so the caller must drop it then.
std::string ParseCanData(std::string_view text, CanFrame& frame)
{
    if (!text.empty() && (text.front() == 'R' || text.front() == 'r')) {
        frame.remote = true;
        text.remove_prefix(1);
        // A bare R means length code 0. A remote frame keeps its data empty, so the length code is
        // all that it carries.
        const std::optional<uint32_t> length = text.empty() ? std::optional<uint32_t>(0) : BusHex(text);
        if (!length || *length > kMostLengthCode || text.size() > 2)
            return "a remote frame's length code is R0..R15";
        frame.lengthCode = static_cast<int>(*length);
        return {};
    }
    // Two digits make a byte, so 16 digits are the most. Empty text passes and gives a frame with
    // no data.
    if (text.size() % 2 != 0 || text.size() > 2 * kMostDataBytes)
        return "data are up to 8 bytes as pairs of hex digits";
    for (size_t at = 0; at < text.size(); at += 2) {
        const std::optional<uint32_t> byte = BusHex(text.substr(at, 2));
        if (!byte)
            return Quoted(text) + " is not hex data";
        frame.data.push_back(static_cast<uint8_t>(*byte));
    }
    // Derived from the bytes read, so it stays within 0 to 8 for a data frame; 11223344 gives 4.
    frame.lengthCode = static_cast<int>(frame.data.size());
    return {};
}

}  // namespace

std::string ParseCanFrames(std::string_view text, std::vector<CanFrame>& frames)
{
    std::vector<CanFrame> parsed;
    for (const std::string_view frameText : SplitBusText(text, ';')) {
        const size_t hash = frameText.find('#');
        if (hash == std::string_view::npos)
            return Quoted(frameText) + " needs <identifier>#<data>";
        const std::string_view id = frameText.substr(0, hash);
        CanFrame frame;
        // The number of digits picks the format, not the value: 123 is a standard identifier,
        // while 00000123 is an extended one with the same number.
        frame.extended = id.size() == kExtendedIdDigits;
        const std::optional<uint32_t> value = BusHex(id);
        // Three digits can reach FFF, so the value needs its own limit: 7FF passes and 800 is
        // refused.
        if ((id.size() != kStandardIdDigits && !frame.extended) || !value ||
            *value > (frame.extended ? kMostExtendedId : kMostStandardId))
            return Quoted(id) + " is not 3 hex digits up to 7FF or 8 up to 1FFFFFFF";
        frame.identifier = *value;
        if (std::string error = ParseCanData(frameText.substr(hash + 1), frame); !error.empty())
            return Quoted(frameText) + ": " + error;
        parsed.push_back(std::move(frame));
    }
    if (parsed.empty())
        return "no frames to send";
    frames = std::move(parsed);
    return {};
}

std::string ParseLinFrames(std::string_view text, std::vector<LinFrame>& frames)
{
    std::vector<LinFrame> parsed;
    for (const std::string_view frameText : SplitBusText(text, ';')) {
        const size_t colon = frameText.find(':');
        // A missing colon is treated like an unreadable identifier. Past the check below, colon is
        // therefore a real position and the text after it can be cut out.
        const std::optional<uint32_t> id = colon == std::string_view::npos ? std::nullopt : BusHex(frameText.substr(0, colon));
        if (!id || *id > kMostLinId)
            return Quoted(frameText) + " needs <identifier up to 3F>: <data bytes>";
        LinFrame frame;
        frame.identifier = static_cast<uint8_t>(*id);
        for (const std::string_view part : SplitBusText(frameText.substr(colon + 1), ' ')) {
            const std::optional<uint32_t> byte = BusHex(part);
            // The range is tested before the cast to 8 bits, which would otherwise quietly turn
            // 1FF into FF.
            if (!byte || *byte > 0xFF)
                return Quoted(part) + " is not a hex byte";
            frame.data.push_back(static_cast<uint8_t>(*byte));
        }
        // Unlike a CAN frame, a LIN frame without data is refused.
        if (frame.data.empty() || frame.data.size() > kMostDataBytes)
            return Quoted(frameText) + " needs 1 to 8 data bytes";
        parsed.push_back(std::move(frame));
    }
    if (parsed.empty())
        return "no frames to send";
    frames = std::move(parsed);
    return {};
}
