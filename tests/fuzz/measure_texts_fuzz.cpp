// The Measure page's own reader of the texts at the end of its menu file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "measure/page/measure_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MeasureTexts texts;
    ReadMeasureTexts(std::span<const uint8_t>(data, size), texts);
    return 0;
}
