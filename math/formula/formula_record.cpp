/*
 * Decides whether stored bytes can be used as a formula record, testing count and key first, then
 * the token area, then the end of both texts.
 */
#include "math/formula/formula_record.h"

namespace {

bool TextEnds(std::span<const uint8_t, kFormulaRecordBytes> bytes, size_t field)
{
    const auto text = bytes.subspan(field, kFormulaTextBytes);
    return std::find(text.begin(), text.end(), uint8_t{0}) != text.end();
}

}  // namespace

bool IsLoadableFormulaRecord(std::span<const uint8_t, kFormulaRecordBytes> bytes)
{
    const size_t count = bytes[formula_field::kTokenCount];
    if (count > kFormulaTokenRoom || bytes[formula_field::kSelectedKey] >= kFormulaKeyCount)
        return false;
    // With a count of 3, positions 0 to 2 must hold codes below 48 and positions 3 to 59 must hold
    // 255.
    for (size_t i = 0; i < kFormulaMaxTokens; ++i) {
        const uint8_t token = bytes[formula_field::kTokens + i];
        if (i < count ? token >= kFormulaKeyCount : token != 0xFF)
            return false;
    }
    return TextEnds(bytes, formula_field::kEditText) && TextEnds(bytes, formula_field::kShownText);
}
