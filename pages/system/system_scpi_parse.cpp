/*
 * Limits code counts before they become integers and cuts a serial number out of its quoted text,
 * giving nothing instead of a partial result when a check fails.
 */
#include "pages/system/system_scpi_parse.h"

#include <algorithm>

namespace {

bool IsPrintable(char c) { return c > ' ' && c < 0x7F; }

}  // namespace

int32_t ClampedCode(double value) { return static_cast<int32_t>(std::clamp(value, -kCodeLimit, kCodeLimit)); }

std::optional<std::string> ParseSerialNumberText(std::string_view text)
{
    if (text.size() > kSerialParameterLimit)
        return std::nullopt;
    const size_t open = text.find('"');
    // Without a first quote `open` is npos and open + 1 would wrap to 0, so the second search is
    // skipped.
    const size_t close = open == std::string_view::npos ? open : text.find('"', open + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string serial;
    for (const char c : text.substr(open + 1, close - open - 1)) {
        // Tested before IsPrintable, which would refuse a blank.
        if (c == ' ')
            continue;
        if (!IsPrintable(c))
            return std::nullopt;
        serial += c;
    }
    if (serial.size() > kSerialNumberChars)
        return std::nullopt;
    return serial;
}
