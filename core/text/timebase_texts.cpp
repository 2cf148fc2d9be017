#include "core/text/timebase_texts.h"

#include <cstdio>
#include <cstring>

#include "core/state/time_base_table.h"

namespace {

struct TimeUnit {
    double seconds;
    const char* text;
};

// Largest first; the micro sign is the single byte the fonts draw as it.
constexpr std::array<TimeUnit, 6> kUnits{{
    {1e3, "ks"}, {1.0, "s"}, {1e-3, "ms"}, {1e-6, "\xB5s"}, {1e-9, "ns"}, {1e-12, "ps"}}};

// Table values are decimal fractions, so a step equal to a unit must not fall short of it.
constexpr double kRoundingSlack = 1e-9;

TimebaseText Format(double seconds)
{
    TimebaseText row{};
    for (const auto& unit : kUnits) {
        const double scaled = seconds / unit.seconds;
        if (scaled + kRoundingSlack >= 1.0 || &unit == &kUnits.back()) {
            std::snprintf(row.data(), row.size(), "%.2f%s", scaled, unit.text);
            break;
        }
    }
    return row;
}

std::array<TimebaseText, 42> BuildTexts()
{
    std::array<TimebaseText, 42> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = Format(kTimePerDivSeconds[i]);
    return rows;
}

}  // namespace

const std::array<TimebaseText, 42> TimebaseTexts = BuildTexts();

std::string_view TimebaseTextOf(int index)
{
    if (index < 0 || index >= static_cast<int>(TimebaseTexts.size()))
        return {};
    const auto& row = TimebaseTexts[static_cast<size_t>(index)];
    return {row.data(), strnlen(row.data(), row.size())};
}
