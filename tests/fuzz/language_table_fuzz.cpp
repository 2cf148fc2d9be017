// A text source with language columns, header included, as textgen reads it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_scratch.h"
#include "tools/text_table.h"

namespace {

const std::array<Language, 3> kLanguages{{{"English", "Western"}, {"Chinese", "CJK"}, {"German", "Western"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = Scratch().Write("table.tsv", data, size);
    TextTable table;
    std::string error;
    if (!ReadLanguageTable(file, "key", kLanguages, table, error))
        return 0;
    for (const TableRow& row : table.rows)
        HasLanguageTexts(table, row, 1, kLanguages, error);
    return 0;
}
