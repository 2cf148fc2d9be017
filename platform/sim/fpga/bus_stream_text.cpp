/*
 * Reads numbers and hex values from bus command text and splits lists into trimmed pieces. The two
 * number readers accept a text only when it is used up to its last character. The pieces are views
 * into the caller's text, which must outlive them.
 */
#include "platform/sim/fpga/bus_stream_text.h"

#include <algorithm>
#include <charconv>

std::optional<double> BusNumber(std::string_view text)
{
    double value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    return failure == std::errc() && end == text.data() + text.size() ? std::optional(value) : std::nullopt;
}

std::optional<uint32_t> BusHex(std::string_view text)
{
    uint32_t value = 0;
    // Base 16 takes no "0x" prefix: "0x10" stops at the x and gives nothing, as does a value
    // beyond 32 bits.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return failure == std::errc() && end == text.data() + text.size() && !text.empty() ? std::optional(value)
                                                                                       : std::nullopt;
}

std::vector<std::string_view> SplitBusText(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t from = 0;
    while (from <= text.size()) {
        // Without a further separator the end is clamped to the text's size, so from then passes
        // it and the loop ends.
        const size_t to = std::min(text.find(separator, from), text.size());
        std::string_view part = text.substr(from, to - from);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        while (!part.empty() && part.back() == ' ')
            part.remove_suffix(1);
        if (!part.empty())
            parts.push_back(part);
        from = to + 1;
    }
    return parts;
}
