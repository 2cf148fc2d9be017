// A formula sent as text, read into tokens and taken through the check, the sign pre-pass, the
// conversion and one evaluation; and the same bytes as a stored formula record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "math/formula/formula_edit.h"
#include "math/formula/formula_engine.h"

namespace {

void Evaluate(FormulaRecordBytes& record)
{
    if (ValidateFormula(record, formula_rec::Tokens(record)) != 0 || ExpandFormulaSigns(record) != 0)
        return;
    const FormulaItems items = ParseFormula(formula_rec::Converted(record));
    std::vector<float> buffers(3 * kFormulaBufferFloats, 0.5F);
    EvalFormula(FormulaBuffer(buffers.data(), kFormulaBufferFloats),
                ConstFormulaBuffer(buffers.data() + kFormulaBufferFloats, kFormulaBufferFloats),
                ConstFormulaBuffer(buffers.data() + 2 * kFormulaBufferFloats, kFormulaBufferFloats), items);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto tokens = TokenizeFormulaText(text)) {
        FormulaRecordBytes record = EmptyFormulaRecord();
        StoreFormulaTokens(record, tokens->tokens);
        StoreFormulaText(record, tokens->text);
        Evaluate(record);
    }
    if (size >= kFormulaRecordBytes) {
        const std::span<const uint8_t, kFormulaRecordBytes> stored(data, kFormulaRecordBytes);
        FormulaRecordBytes record = IsLoadableFormulaRecord(stored) ? LoadedFormulaRecord(stored) : EmptyFormulaRecord();
        Evaluate(record);
    }
    return 0;
}
