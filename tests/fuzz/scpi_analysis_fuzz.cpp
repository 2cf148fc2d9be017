// One command line against the instrument's registered command tables, as the engine matches
// it, and its parameter through the shared readers and the SYSTEM keyword tables.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/scpi/scpi_analysis.h"
#include "framework/scpi/scpi_match.h"
#include "framework/scpi/scpi_parameters.h"
#include "framework/tasks/task_table.h"
#include "pages/placeholders/utility_page_placeholder.h"
#include "pages/system/system_page.h"
#include "pages/system/system_scpi_keywords.h"
#include "pages/system/system_scpi_parse.h"

namespace {

// Builds the registry on first use and hands out the same one, read-only, for each later input.
const ScpiCommandRegistry& Registry()
{
    static ScpiCommandRegistry registry;
    // A static's initialiser runs once, so both tables are registered before the first Analyse and
    // not again for each input.
    static const bool registered = [] {
        registry.RegisterTable(task_id::kSystem, TaskForSystem::ScpiTable());
        registry.RegisterTable(task_id::kUtility, UtilityPagePlaceholder::ScpiTable());
        return true;
    }();
    static_cast<void>(registered);
    return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto command = TrimScpiLine(line);
    if (!command)
        return 0;
    const ScpiAnalysis analysis = Registry().Analyse(*command);
    if (!analysis.parameter)
        return 0;
    // Refers into analysis, which outlives every reader below, so the pointer from c_str() stays
    // valid through the keyword searches.
    const std::string& parameter = *analysis.parameter;
    // Every reader gets the same text whichever command matched, so each is exercised by any line
    // that yields a parameter.
    ParseScaledNumber(parameter);
    ParseScpiInteger(parameter);
    ParseSerialNumberText(parameter);
    for (const ScpiKeywordRow* table : {kScpiOnOffKeywords, kScaleDirectionKeywords, VoltsDivKeywords})
        FindKeywordValue(table, parameter.c_str());
    return 0;
}
