/*
 * Cuts comma-separated command text into bounded parts and turns threshold text into a source
 * option and up to three clamped percentages. A refused text yields nothing, so callers never see
 * half-parsed arguments.
 */
#include "measure/scpi/measure_scpi_parse.h"

#include "framework/scpi/scpi_parameters.h"
#include "measure/scpi/measure_scpi_keywords.h"

namespace {

constexpr size_t kThresholdFields = 4;
constexpr uint16_t kAbsentLevel = 0xFFFF;

// Values from `below` to `above` pass unchanged. For the first row 2 becomes 5, 6 stays and 99
// becomes 93, so results lie within 5 to 93.
struct Clamp {
    int16_t below;
    int16_t low;
    int16_t above;
    int16_t high;
};
// Below `below` becomes `low`, above `above` becomes `high`.
constexpr Clamp kClamps[] = {{6, 5, 92, 93}, {7, 6, 93, 94}, {8, 7, 94, 95}};

}  // namespace

std::optional<ParameterParts> SplitAtFirstComma(std::string_view text)
{
    // Without a comma the whole text is the first part. "a,b,c" gives "a" and "b,c"; "a," gives an
    // empty second part, not a missing one.
    const size_t comma = text.find(',');
    ParameterParts parts;
    parts.first = std::string(text.substr(0, comma));
    if (comma != std::string_view::npos)
        parts.second = std::string(text.substr(comma + 1));
    if (parts.first.size() > kMostPartChars || (parts.second && parts.second->size() > kMostPartChars))
        return std::nullopt;
    return parts;
}

int16_t ClampThreshold(int level, int16_t value)
{
    // The level indexes the table directly and must be 0 to 2.
    const Clamp& clamp = kClamps[level];
    if (value < clamp.below)
        return clamp.low;
    if (value > clamp.above)
        return clamp.high;
    return value;
}

std::optional<ThresholdArguments> ParseThresholdArguments(const char* text)
{
    if (text == nullptr)
        return std::nullopt;
    std::array<std::string, kThresholdFields> fields;
    std::string_view rest(text);
    for (size_t field = 0; field < kThresholdFields; ++field) {
        const size_t comma = rest.find(',');
        fields[field] = std::string(rest.substr(0, comma));
        if (fields[field].size() > kMostPartChars)
            return std::nullopt;
        // Fields not reached stay empty, which later means "leave alone". Text after a fourth
        // comma is ignored.
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    ThresholdArguments arguments;
    const std::optional<int16_t> source = FindKeywordValue(measure_keywords::kSource, fields[0].c_str());
    if (!source)
        return std::nullopt;
    arguments.sourceOption = *source;
    for (size_t level = 0; level < 3; ++level) {
        const std::string& field = fields[level + 1];
        if (field.empty())
            continue;
        const std::optional<int32_t> number = ParseScpiInteger(field);
        if (!number)
            return std::nullopt;
        // Just the low 16 bits count, so both 65535 and -1 read as the absent mark.
        const auto bits = static_cast<uint16_t>(*number);
        if (bits != kAbsentLevel)
            arguments.levels[level] = ClampThreshold(static_cast<int>(level), static_cast<int16_t>(bits));
    }
    return arguments;
}
