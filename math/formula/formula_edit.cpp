/*
 * Keeps the formula being edited in two parallel forms in one record, a token stream with its
 * count and the matching text, and works out which keys may come next. Inserting or deleting
 * changes both forms but leaves the key mask alone, so UpdateFormulaKeyMask has to run afterwards.
 * StoreFormulaTokens refreshes the mask itself but not the text, which StoreFormulaText sets. The
 * tokenizer works apart from any record and returns both forms, ready for those two store
 * functions.
 */
#include "math/formula/formula_edit.h"

#include <algorithm>
#include <vector>

#include "math/formula/formula_tokens.h"

namespace {

namespace tk = formula_token;
namespace f = formula_field;

constexpr uint64_t Bit(uint8_t key) { return uint64_t{1} << key; }
// Both ends are included: Range(2, 4) is (32 - 1) & ~(4 - 1) = 28, which is bits 2, 3 and 4.
constexpr uint64_t Range(uint8_t first, uint8_t last) { return ((Bit(last) << 1) - 1) & ~(Bit(first) - 1); }

constexpr uint64_t kSources = Range(tk::kCh1, tk::kCh2);
constexpr uint64_t kFunctions = Range(tk::kLog, tk::kFabs);
constexpr uint64_t kArithmetic = Range(tk::kPlus, tk::kPower);
constexpr uint64_t kComparison = Range(tk::kGreater, tk::kOr);
constexpr uint64_t kDigits = Range(tk::kZero, tk::kZero + 9);
constexpr uint64_t kOperands = kSources | kFunctions | Bit(tk::kOpen) | kDigits;
constexpr uint64_t kAfterValue = kArithmetic | Bit(tk::kClose) | kComparison;
constexpr uint64_t kBothSigns = Bit(tk::kSignPlus) | Bit(tk::kSignMinus);

// The count is a stored byte, so it is clamped before it is used to index the token area.
size_t Count(const FormulaRecordBytes& r) { return std::min<size_t>(r[f::kTokenCount], kFormulaTokenRoom); }

// Walks back over the number being typed: in "1.25" it meets the point, while in "1.2+3" it stops
// at the plus and returns false, so the new number may take its own point.
bool NumberHasPoint(std::span<const uint8_t, kFormulaMaxTokens> tokens, size_t count)
{
    for (size_t i = count; i > 0; --i) {
        const FormulaClass c = ClassifyToken(tokens[i - 1]);
        if (c == FormulaClass::kPoint)
            return true;
        if (c != FormulaClass::kDigit)
            return false;
    }
    return false;
}

uint64_t MaskAfter(std::span<const uint8_t, kFormulaMaxTokens> tokens, size_t count)
{
    if (count == 0)
        return kOperands | kBothSigns;
    const uint8_t last = tokens[count - 1];
    // The "(" of a function offers no sign keys, unlike a plain "(". This must come before the
    // switch, which looks only at the last token.
    if (last == tk::kOpen && count >= 2 && ClassifyToken(tokens[count - 2]) == FormulaClass::kFunction)
        return kOperands;
    switch (ClassifyToken(last)) {
    case FormulaClass::kSource:
        return kAfterValue;
    case FormulaClass::kArithmetic:
        return kOperands | Bit(tk::kSignMinus);
    case FormulaClass::kParenthesis:
        return last == tk::kOpen ? kOperands | kBothSigns : kAfterValue;
    case FormulaClass::kComparison:
        return kOperands | Bit(tk::kSignPlus);
    case FormulaClass::kDigit:
        return kAfterValue | kDigits | (NumberHasPoint(tokens, count) ? 0 : Bit(tk::kPoint));
    case FormulaClass::kPoint:
        return kDigits;
    case FormulaClass::kSign:
        return kOperands;
    default:
        return 0;
    }
}

std::string EditText(const FormulaRecordBytes& r) { return std::string(formula_rec::Text(r, f::kEditText)); }

}  // namespace

FormulaRecordBytes EmptyFormulaRecord()
{
    FormulaRecordBytes record{};
    const auto tokens = formula_rec::Tokens(record);
    const auto converted = formula_rec::Converted(record);
    // Zero is itself a token code, so the zeroed areas would read as tokens; the end mark makes
    // them empty.
    std::fill(tokens.begin(), tokens.end(), tk::kEnd);
    std::fill(converted.begin(), converted.end(), tk::kEnd);
    record[f::kFresh] = 1;
    // Runs last because the mask is worked out from the tokens and the count.
    UpdateFormulaKeyMask(record);
    return record;
}

uint64_t FormulaKeyMask(const FormulaRecordBytes& record)
{
    const auto tokens = formula_rec::Tokens(record);
    const size_t count = Count(record);
    uint64_t mask = MaskAfter(tokens, count);
    const auto opened = std::count(tokens.begin(), tokens.begin() + static_cast<ptrdiff_t>(count), tk::kOpen);
    const auto closed = std::count(tokens.begin(), tokens.begin() + static_cast<ptrdiff_t>(count), tk::kClose);
    const FormulaClass last = count == 0 ? FormulaClass::kNone : ClassifyToken(tokens[count - 1]);
    const bool closable = last == FormulaClass::kSource || last == FormulaClass::kDigit ||
                          (count > 0 && tokens[count - 1] == tk::kClose);
    // MaskAfter ignores the balance of parentheses, so it is checked here: "((CH1" has two "(" and
    // no ")" and keeps the close key, while "(CH1)" has one of each and loses it.
    if (opened <= closed || !closable)
        mask &= ~Bit(tk::kClose);
    return mask;
}

void UpdateFormulaKeyMask(FormulaRecordBytes& record) { formula_rec::SetKeyMask(record, FormulaKeyMask(record)); }

uint8_t FirstAllowedKey(uint64_t mask, uint8_t from)
{
    for (uint8_t i = 0; i < kFormulaKeyCount; ++i) {
        const auto key = static_cast<uint8_t>((from + i) % kFormulaKeyCount);
        if ((mask & Bit(key)) != 0)
            return key;
    }
    return from;
}

uint8_t StepAllowedKey(uint64_t mask, uint8_t from, int steps)
{
    // With no allowed key in range the loop below would never count down, so this case leaves
    // early.
    if ((mask & Range(0, kFormulaKeyCount - 1)) == 0)
        return from;
    const int direction = steps < 0 ? -1 : 1;
    int key = from % kFormulaKeyCount;
    for (int left = std::abs(steps); left > 0;) {
        // Adding the key count keeps the remainder from going negative: back from 0 is (0 - 1 +
        // 48) % 48 = 47. Keys that are not allowed are passed over without using up a step.
        key = (key + direction + kFormulaKeyCount) % kFormulaKeyCount;
        if ((mask & Bit(static_cast<uint8_t>(key))) != 0)
            --left;
    }
    return static_cast<uint8_t>(key);
}

// Builds the new tokens and text in locals and writes them only once every limit is met, which is
// what keeps a refused record unchanged. The key mask is not consulted, so the caller decides
// whether the key is allowed.
bool InsertFormulaKey(FormulaRecordBytes& record, uint8_t key, const TextWidth& width)
{
    if (key >= kFormulaKeyCount)
        return false;
    const size_t count = Count(record);
    const auto tokens = formula_rec::Tokens(record);
    std::array<uint8_t, 2> added{key, tk::kEnd};
    size_t addedCount = 1;
    std::string text = EditText(record);
    const FormulaClass c = ClassifyToken(key);
    if (c == FormulaClass::kFunction) {
        added = {key, tk::kOpen};
        addedCount = 2;
        text += TokenText(key);
        text += TokenText(tk::kOpen);
    } else if (c == FormulaClass::kSign && (count == 0 || tokens[count - 1] != tk::kOpen)) {
        // ExpandFormulaSigns recognises a sign only at the start or after "(", so a missing "(" is
        // supplied: a minus sign after "CH1*" adds "(-".
        added = {tk::kOpen, key};
        addedCount = 2;
        text += TokenText(tk::kOpen);
        text += TokenText(key);
    } else {
        text += TokenText(key);
    }
    if (count + addedCount > kFormulaTokenRoom || text.size() > kFormulaMaxChars || width(text) > kFormulaMaxWidth)
        return false;
    // No end mark is written after the new tokens. This relies on the area past the count already
    // holding end marks, as the other functions here leave it.
    for (size_t i = 0; i < addedCount; ++i)
        tokens[count + i] = added[i];
    record[f::kTokenCount] = static_cast<uint8_t>(count + addedCount);
    formula_rec::SetText(record, f::kEditText, text);
    return true;
}

void DeleteFormulaToken(FormulaRecordBytes& record)
{
    const size_t count = Count(record);
    if (count == 0)
        return;
    const auto tokens = formula_rec::Tokens(record);
    size_t removed = 1;
    // Only a function goes together with its "(". The one supplied for a sign stays: after "(-"
    // one call leaves "(" and a second removes it.
    if (tokens[count - 1] == tk::kOpen && count >= 2 && ClassifyToken(tokens[count - 2]) == FormulaClass::kFunction)
        removed = 2;
    std::string text = EditText(record);
    for (size_t i = count - removed; i < count; ++i) {
        // The cut is capped at the text's length, so a text shorter than its tokens ends up empty
        // instead of wrapping the size.
        text.resize(text.size() - std::min(text.size(), TokenText(tokens[i]).size()));
        tokens[i] = tk::kEnd;
    }
    record[f::kTokenCount] = static_cast<uint8_t>(count - removed);
    formula_rec::SetText(record, f::kEditText, text);
}

void StoreFormulaTokens(FormulaRecordBytes& record, std::span<const uint8_t, kFormulaMaxTokens> tokens)
{
    const auto stored = formula_rec::Tokens(record);
    size_t count = 0;
    // Stops at the end mark or when the room is used up, whichever comes first.
    while (count < kFormulaTokenRoom && tokens[count] != tk::kEnd)
        ++count;
    std::fill(stored.begin(), stored.end(), tk::kEnd);
    std::copy_n(tokens.begin(), count, stored.begin());
    record[f::kTokenCount] = static_cast<uint8_t>(count);
    UpdateFormulaKeyMask(record);
}

void StoreFormulaText(FormulaRecordBytes& record, std::string_view text)
{
    formula_rec::SetText(record, f::kEditText, text);
}

std::optional<TokenizedFormula> TokenizeFormulaText(std::string_view text)
{
    std::string chars;
    for (const char c : text) {
        if (c == '\0' || c == '\1')
            break;
        // Quotes and backslashes are dropped before matching, so they may stand anywhere, even
        // inside a token.
        if (c != '"' && c != '\\')
            chars += c;
    }
    TokenizedFormula result;
    result.tokens.fill(tk::kEnd);
    size_t count = 0;
    size_t at = 0;
    while (at < chars.size()) {
        std::vector<uint8_t> candidates;
        // Gathers the tokens that share the first character; the loop below narrows them one
        // character at a time. front() needs every token's text to be non-empty.
        for (uint8_t code = 0; code < tk::kCount; ++code)
            if (TokenText(code).front() == chars[at])
                candidates.push_back(code);
        if (candidates.empty())
            return std::nullopt;
        size_t matched = 1;
        while (candidates.size() > 1) {
            if (at + matched >= chars.size())
                return result;  // undecided at the end: dropped
            std::vector<uint8_t> left;
            for (const uint8_t code : candidates) {
                const std::string_view t = TokenText(code);
                if (matched < t.size() && t[matched] == chars[at + matched])
                    left.push_back(code);
            }
            if (left.empty()) {
                // No candidate goes on with the next character, so the lowest code wins, since
                // they were gathered in code order. This settles a token whose text is the
                // beginning of another's.
                candidates.resize(1);
                break;
            }
            candidates = std::move(left);
            ++matched;
        }
        const std::string_view t = TokenText(candidates.front());
        // The choice may rest on the first character alone, so the whole spelling is compared
        // before the token is accepted.
        if (chars.compare(at, t.size(), t) != 0)
            return std::nullopt;
        if (count == kFormulaTokenRoom)
            return std::nullopt;
        result.tokens[count++] = candidates.front();
        result.text += t;
        at += t.size();
    }
    return result;
}
