/*
 * Takes formulas through the whole engine, from a token stream to computed floats. Validation
 * checks the order of the tokens and marks the sources, sign expansion writes a converted stream,
 * parsing turns that stream into items, and evaluation runs the items over the channel buffers.
 * The steps depend on this order because they hand their results on through the record. A check of
 * the operand stack sits between parsing and evaluation, as validation alone accepts some formulas
 * that lack operands.
 */
#include "math/formula/formula_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "math/formula/formula_edit.h"
#include "math/formula/formula_tokens.h"

namespace {

// A record holding the tokens of `text` as the edit copy holds them.
FormulaRecordBytes RecordOf(const std::string& text)
{
    FormulaRecordBytes record = EmptyFormulaRecord();
    const std::optional<TokenizedFormula> tokens = TokenizeFormulaText(text);
    EXPECT_TRUE(tokens) << text;
    // A text that cannot be read fails the test, and the empty record is returned without touching
    // the missing result.
    if (tokens)
        StoreFormulaTokens(record, tokens->tokens);
    return record;
}

// A record from raw token codes, for the signs no text gives.
FormulaRecordBytes RecordOfCodes(const std::vector<uint8_t>& codes)
{
    FormulaRecordBytes record = EmptyFormulaRecord();
    std::array<uint8_t, kFormulaMaxTokens> tokens{};
    // Code 0 is a source, so a zeroed array would read as a row of CH1 tokens; the unused places
    // need the end mark. The copy below has no bound of its own, so codes must not be longer than
    // the array.
    tokens.fill(formula_token::kEnd);
    std::copy(codes.begin(), codes.end(), tokens.begin());
    StoreFormulaTokens(record, tokens);
    return record;
}

// Takes the record by value because validation writes to it, clearing the applied flag and setting
// the source mask; the caller's record stays as it was.
int Validate(FormulaRecordBytes record) { return ValidateFormula(record, formula_rec::Tokens(record)); }

// The items of a record as Apply builds them; empty when a step refuses.
FormulaItems Compile(FormulaRecordBytes& record)
{
    // The || stops at the first refusal, so signs are expanded only in a stream that passed
    // validation.
    if (ValidateFormula(record, formula_rec::Tokens(record)) != 0 || ExpandFormulaSigns(record) != 0)
        return {};
    // Parsing reads the converted stream, not the typed one, so it must follow the sign expansion.
    FormulaItems items = ParseFormula(formula_rec::Converted(record));
    if (!FormulaStackIsSound(items))
        return {};
    // Writes the logic flag into the caller's record, which is why this function takes a
    // reference.
    MarkLogicResult(record, items);
    return items;
}

struct Buffers {
    std::vector<float> ch1 = std::vector<float>(kFormulaBufferFloats, 0.0F);
    std::vector<float> ch2 = std::vector<float>(kFormulaBufferFloats, 0.0F);
    // No formula here yields -7, so a value still at -7 shows that evaluation did not write it.
    std::vector<float> out = std::vector<float>(kFormulaBufferFloats, -7.0F);
    // The views point into the vectors, so they are valid only as long as this object lives and
    // the vectors keep their size.
    FormulaBuffer Out() { return FormulaBuffer(out.data(), kFormulaBufferFloats); }
    ConstFormulaBuffer Ch1() const { return ConstFormulaBuffer(ch1.data(), kFormulaBufferFloats); }
    ConstFormulaBuffer Ch2() const { return ConstFormulaBuffer(ch2.data(), kFormulaBufferFloats); }
};

TEST(FormulaTokens, ClassesFollowTheCodes)
{
    // Each range is tested at its first and last code, where a shifted limit would show; 48 is the
    // first code past the keys.
    const std::pair<uint8_t, FormulaClass> cases[] = {
        {0, FormulaClass::kSource},       {1, FormulaClass::kSource},     {2, FormulaClass::kFunction},
        {19, FormulaClass::kFunction},    {20, FormulaClass::kArithmetic}, {24, FormulaClass::kArithmetic},
        {25, FormulaClass::kParenthesis}, {26, FormulaClass::kParenthesis}, {27, FormulaClass::kComparison},
        {34, FormulaClass::kComparison},  {35, FormulaClass::kDigit},     {44, FormulaClass::kDigit},
        {45, FormulaClass::kPoint},       {46, FormulaClass::kSign},      {47, FormulaClass::kSign},
        {48, FormulaClass::kNone},        {255, FormulaClass::kNone},
    };
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(ClassifyToken(code), expected) << int{code};
    EXPECT_EQ(TokenText(34), "||");
    EXPECT_EQ(TokenText(8), "sinc");
}

TEST(FormulaValidation, AcceptsAndRefusesByTheRules)
{
    namespace tk = formula_token;
    // A point needs a digit before it but none after it, so "2." passes and ".5" does not. A minus
    // may lead the formula as the sign or as the operator, a plus operator may not. Several points
    // in one number pass here, and evaluation settles their value.
    const std::pair<std::vector<uint8_t>, int> cases[] = {
        {{37, 45}, 0},                              // 2.
        {{45, 40}, -1},                             // .5
        {{36, 20, 45, 40}, -1},                     // 1+.5
        {{25, 0, 20, 37, 26}, 0},                   // (CH1+2)
        {{0, 1}, -1},                               // CH1 CH2
        {{4, 0}, -1},                               // sin CH1
        {{25, 25, 0, 26}, -1},                      // ((CH1)
        {{0, 26}, -1},                              // CH1)
        {{0, 22}, -1},                              // ends in an operator
        {{0, 27}, -1},                              // ends in a comparison
        {{0, 22, 25}, -1},                          // ends in "("
        {{0, 20, tk::kSignMinus}, -1},              // ends in a sign
        {{tk::kSignMinus, 0}, 0},                   // -CH1 with the sign key
        {{tk::kMinus, 0}, 0},                       // -CH1 as text
        {{tk::kPlus, 0}, -1},                       // a leading binary plus
        {{26, 0}, -1},                              // a leading ")"
        {{36, 45, 37, 45, 38}, 0},                  // 1.2.3
        {{4, 25, 0, 26, 22, 37}, 0},                // sin(CH1)*2
    };
    for (const auto& [codes, expected] : cases) {
        std::string shown;
        for (const uint8_t c : codes)
            shown += std::string(TokenText(c)) + " ";
        EXPECT_EQ(Validate(RecordOfCodes(codes)), expected) << shown;
    }
}

TEST(FormulaValidation, AnEmptyStreamIsRefusedAndTheSourcesAreMarked)
{
    FormulaRecordBytes empty = EmptyFormulaRecord();
    // Set beforehand to show that a refused formula loses its applied mark.
    empty[formula_field::kApplied] = 1;
    EXPECT_EQ(ValidateFormula(empty, formula_rec::Tokens(empty)), -1);
    EXPECT_EQ(empty[formula_field::kApplied], 0);
    FormulaRecordBytes both = RecordOf("CH2*CH1");
    EXPECT_EQ(ValidateFormula(both, formula_rec::Tokens(both)), 0);
    // Bit 0 stands for CH1 and bit 1 for CH2, whatever their order in the formula: both give 3,
    // CH2 alone gives 2.
    EXPECT_EQ(formula_rec::SourceMask(both), 3);
    FormulaRecordBytes one = RecordOf("CH2*2");
    EXPECT_EQ(ValidateFormula(one, formula_rec::Tokens(one)), 0);
    EXPECT_EQ(formula_rec::SourceMask(one), 2);
}

TEST(FormulaSigns, ALeadingOrBracketedSignBecomesZeroAndTheOperator)
{
    namespace tk = formula_token;
    FormulaRecordBytes record = RecordOfCodes({25, tk::kSignMinus, 1, 26, 22, tk::kSignPlus, 37});
    ASSERT_EQ(ExpandFormulaSigns(record), 0);
    // "(-CH2)*+2" becomes "(0-CH2)*+2": the sign after the "(" turns into the digit 0 and the
    // minus operator, while the sign after "*" keeps its code 46. One sign expanded makes 7 tokens
    // into 8.
    const std::vector<uint8_t> expected{25, 35, 21, 1, 26, 22, 46, 37, 255};
    const auto converted = formula_rec::Converted(record);
    EXPECT_EQ(std::vector<uint8_t>(converted.begin(), converted.begin() + 9), expected);
    EXPECT_EQ(record[formula_field::kConvertedCount], 8);
    EXPECT_EQ(converted.back(), 255);
}

TEST(FormulaSigns, AnExpansionPastTheAreaIsRefused)
{
    // "(-(-(-...CH1...)))": each bracketed sign takes one more token.
    std::vector<uint8_t> codes;
    // Each round adds an opening parenthesis and a sign; the 14 closing ones follow after CH1,
    // which makes 14 * 3 + 1 = 43 tokens.
    for (int i = 0; i < 14; ++i)
        codes.insert(codes.end(), {25, formula_token::kSignMinus});
    codes.push_back(0);
    codes.insert(codes.end(), 14, 26);
    ASSERT_EQ(codes.size(), 43u);
    FormulaRecordBytes record = RecordOfCodes(codes);
    EXPECT_EQ(Validate(record), 0);
    EXPECT_EQ(ExpandFormulaSigns(record), 0);  // 57 tokens still keep their end mark
    codes.insert(codes.begin(), {25, formula_token::kSignMinus});
    codes.push_back(26);
    codes.insert(codes.begin(), {25, formula_token::kSignMinus});
    codes.push_back(26);
    FormulaRecordBytes longer = RecordOfCodes(codes);
    // Two more brackets make 16 signs and 49 tokens, which fit as typed. Expanded they would be 49
    // + 16 = 65, more than the area holds.
    EXPECT_EQ(int{longer[formula_field::kTokenCount]}, 49);
    EXPECT_EQ(ExpandFormulaSigns(longer), -1);
    // A refusal leaves an end mark in front, so no half-expanded stream can be parsed later.
    EXPECT_EQ(formula_rec::Converted(longer)[0], 255);
}

TEST(FormulaEvaluation, ComputesTheSpecifiedValues)
{
    struct Case {
        const char* text;
        float ch1;
        float ch2;
        float expected;
    };
    // Powers group from the left: (2^3)^2 is 64, where grouping from the right would give 512.
    // Comparisons and logic share one rank and also run left to right. In "1.2.3" the second point
    // is passed over, giving 1.23.
    const Case cases[] = {
        {"2^3^2", 0.0F, 0.0F, 64.0F},
        {"CH1>1&&CH2>1", 2.0F, 0.5F, 0.0F},  // ((CH1>1)&&CH2)>1: (1&&0.5)>1 is 0
        {"CH1>1&&CH2>0", 2.0F, 0.5F, 1.0F},
        {"CH1>1||CH2>0", 0.0F, 0.0F, 0.0F},
        {"1.2.3", 0.0F, 0.0F, 1.23F},
        {"sinc(CH1)", 0.0F, 0.0F, 1.0F},
        {"CH1-CH2*2", 5.0F, 1.0F, 3.0F},
        {"(CH1-CH2)*2", 5.0F, 1.0F, 8.0F},
        {"-CH1", 1.5F, 0.0F, -1.5F},
        {"(-CH2)*3", 0.0F, 2.0F, -6.0F},
        {"abs(CH1)+floor(CH2)", -2.5F, 1.7F, 3.5F},
        {"CH1==CH2", 0.25F, 0.25F, 1.0F},
        {"(CH1>0)*2", 1.0F, 0.0F, 2.0F},
    };
    for (const Case& c : cases) {
        FormulaRecordBytes record = RecordOf(c.text);
        const FormulaItems items = Compile(record);
        ASSERT_FALSE(items.empty()) << c.text;
        Buffers b;
        // The points run from index 1 to kFormulaPoints. The float at index 0 is not one of them,
        // so it gets its own value to show that it is neither computed nor changed.
        std::fill(b.ch1.begin() + 1, b.ch1.end(), c.ch1);
        std::fill(b.ch2.begin() + 1, b.ch2.end(), c.ch2);
        b.ch1[0] = 99.0F;
        EvalFormula(b.Out(), b.Ch1(), b.Ch2(), items);
        EXPECT_FLOAT_EQ(b.out[1], c.expected) << c.text;
        // The first and the last point are checked, so a loop that stops one short is noticed.
        EXPECT_FLOAT_EQ(b.out[kFormulaPoints], c.expected) << c.text;
        EXPECT_EQ(b.out[0], -7.0F) << c.text;
        EXPECT_EQ(b.ch1[0], 99.0F) << c.text;
    }
}

TEST(FormulaEvaluation, FaultsStayAtTheirPoints)
{
    Buffers b;
    b.ch1[1] = -1.0F;
    b.ch1[2] = 4.0F;
    FormulaRecordBytes root = RecordOf("sqrt(CH1)");
    EvalFormula(b.Out(), b.Ch1(), b.Ch2(), Compile(root));
    // The root of -1 gives NaN at its own point only; the next point still gets the root of 4.
    EXPECT_TRUE(std::isnan(b.out[1]));
    EXPECT_FLOAT_EQ(b.out[2], 2.0F);
    FormulaRecordBytes divide = RecordOf("1/CH1");
    b.ch1[1] = 0.0F;
    EvalFormula(b.Out(), b.Ch1(), b.Ch2(), Compile(divide));
    // Dividing by zero gives infinity and does not stop the run: the next point is 1 / 4.
    EXPECT_TRUE(std::isinf(b.out[1]));
    EXPECT_FLOAT_EQ(b.out[2], 0.25F);
}

TEST(FormulaEvaluation, OperandsMissingFromTheStackAreRefused)
{
    for (const char* text : {"(*CH1)", "sin()", "CH1*()", "()"}) {
        FormulaRecordBytes record = RecordOf(text);
        EXPECT_EQ(Validate(record), 0) << text;  // the checks alone let these through
        EXPECT_TRUE(Compile(record).empty()) << text;
        // Compile has already expanded this record; a second run starts from the typed tokens
        // again and gives the same stream.
        ASSERT_EQ(ExpandFormulaSigns(record), 0);
        const FormulaItems items = ParseFormula(formula_rec::Converted(record));
        Buffers b;
        // Even when the stack check is bypassed, evaluation must leave the output alone instead of
        // taking operands that are not there.
        EvalFormula(b.Out(), b.Ch1(), b.Ch2(), items);
        EXPECT_EQ(b.out[1], -7.0F) << text;
    }
}

TEST(FormulaParse, AStrayCloseEmptiesTheItemsAndAnOpenLeftIsDropped)
{
    std::array<uint8_t, kFormulaMaxTokens> stream{};
    stream.fill(formula_token::kEnd);
    stream[0] = 0;
    stream[1] = 26;
    EXPECT_TRUE(ParseFormula(stream).empty());
    stream = {};
    // The reset above leaves zeros, which are CH1 codes, so the end marks must be filled in again.
    stream.fill(formula_token::kEnd);
    stream[0] = 25;
    stream[1] = 0;
    const FormulaItems items = ParseFormula(stream);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, FormulaItemKind::kSource);
}

TEST(FormulaLogic, TheLastItemDecidesTheLogicFlag)
{
    // What counts is the operation computed last: in "(CH1>0)*2" that is the multiplication, so
    // the comparison inside does not make the result logic.
    const std::pair<const char*, int> cases[] = {
        {"CH1>0", 1}, {"CH1>0&&CH2>0", 1}, {"(CH1>0)*2", 0}, {"CH1", 0}};
    for (const auto& [text, logic] : cases) {
        FormulaRecordBytes record = RecordOf(text);
        ASSERT_FALSE(Compile(record).empty()) << text;
        EXPECT_EQ(record[formula_field::kLogicFlag], logic) << text;
    }
}

}  // namespace
