// Matching a command against a registry as large as the instrument's (771 rows on 15 pages),
// choosing the last row tried, against a plain strcasecmp scan of the same first levels.

#include <benchmark/benchmark.h>

#include <strings.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/scpi/scpi_analysis.h"

namespace {

constexpr int kPages = 15;
constexpr int kRows = 771;
constexpr int kGroupsPerPage = 5;

void Handler(const uint16_t*, const char*) {}

// Page p, group g: first level "P<p>G<g>level" (short form "P<p>G<g>"), then "ITEM<r>value?".
struct SyntheticRegistry {
    SyntheticRegistry()
    {
        for (int row = 0; row < kRows; ++row) {
            const int page = row * kPages / kRows;
            const int group = (row % 50) * kGroupsPerPage / 50;
            ScpiCommandRow entry{0, {}, Handler};
            std::snprintf(entry.pattern, sizeof(entry.pattern), "P%cG%clevel:ITEM%dvalue?", 'A' + page, 'A' + group, row);
            tables[static_cast<size_t>(page)].push_back(entry);
            const std::string pattern = entry.pattern;
            firstLevels.push_back(pattern.substr(0, pattern.find(':')));
            if (page == 0)
                lastRow = row;
        }
        for (int page = 0; page < kPages; ++page) {
            tables[static_cast<size_t>(page)].push_back(ScpiCommandRow{0, {}, nullptr});
            registry.RegisterTable(page, tables[static_cast<size_t>(page)].data());
        }
    }

    std::array<std::vector<ScpiCommandRow>, kPages> tables;
    std::vector<std::string> firstLevels;
    int lastRow = 0;  // the last row of the first page registered, which is tried last
    ScpiCommandRegistry registry;
};

SyntheticRegistry& Registry()
{
    static SyntheticRegistry registry;
    return registry;
}

// The short form of the last row tried.
std::string LastRowCommand()
{
    const std::string firstLevel = Registry().firstLevels[static_cast<size_t>(Registry().lastRow)];
    return firstLevel.substr(0, 4) + ":ITEM" + std::to_string(Registry().lastRow) + "?\r\n";
}

void InstrAnalysisOfTheLastRow(benchmark::State& state)
{
    const std::string line = LastRowCommand();
    for (auto _ : state) {
        const ScpiAnalysis found = Registry().registry.Analyse(*TrimScpiLine(line));
        benchmark::DoNotOptimize(found.row);
        if (found.outcome != ScpiAnalysisOutcome::Chosen)
            state.SkipWithError("no row chosen");
    }
}
BENCHMARK(InstrAnalysisOfTheLastRow);

void StrcasecmpScanOfTheFirstLevels(benchmark::State& state)
{
    const std::vector<std::string>& levels = Registry().firstLevels;
    const char* wanted = levels[static_cast<size_t>(Registry().lastRow)].c_str();
    for (auto _ : state) {
        size_t found = 0;
        for (size_t i = levels.size(); i-- > 0;)
            if (::strcasecmp(levels[i].c_str(), wanted) == 0)
                found = i;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(StrcasecmpScanOfTheFirstLevels);

}  // namespace

BENCHMARK_MAIN();
