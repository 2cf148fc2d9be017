// The language list file, and every language read back from the list it fills.

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/text/language_list.h"
#include "fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto file = Scratch().Write("Language.txt", data, size);
    std::array<uint8_t, kLanguageListBytes> list{};
    if (LoadLanguageList(list, file.c_str()) != 0)
        return 0;
    std::array<char, kLanguageTextBytes> name{};
    const int count = LanguageCount(list);
    for (int index = 0; index <= count && index < static_cast<int>(kLanguageSlots); ++index) {
        GetLanguageName(list, index, name);
        IsLanguageNonWestern(list, index, name);
    }
    return 0;
}
