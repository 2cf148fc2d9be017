/*
 * Checks how a formula's result becomes screen codes for the Math trace, and how its label is
 * built. Channel codes are turned into volts, the items are evaluated, and the result is scaled
 * back around the Math position. The 1400 points form two rows of 700 columns, so a column's
 * partner lies 700 further on. Code 0 stands for a blank.
 */
#include "math/formula/formula_trace.h"

#include <gtest/gtest.h>

#include <array>

#include "math/formula/formula_edit.h"

namespace {

FormulaItems ItemsOf(const char* text)
{
    FormulaRecordBytes record = EmptyFormulaRecord();
    // The result is used without a check, so the text must be one that can be read.
    StoreFormulaTokens(record, TokenizeFormulaText(text)->tokens);
    EXPECT_EQ(ValidateFormula(record, formula_rec::Tokens(record)), 0) << text;
    EXPECT_EQ(ExpandFormulaSigns(record), 0) << text;
    return ParseFormula(formula_rec::Converted(record));
}

struct Fixture {
    std::array<uint8_t, kFormulaTracePoints> ch1{};
    std::array<uint8_t, kFormulaTracePoints> ch2{};
    std::array<uint8_t, kFormulaTracePoints> out{};
    FormulaTraceInput In()
    {
        // A channel code is worth (code - 127) * 0.04 V, so 152 gives 1 V.
        FormulaTraceInput in{{ch1, 127, 0.04F}, {ch2, 127, 0.04F}};
        in.mathPosition = 60;
        in.mathVoltsPerCode = 0.04F;
        return in;
    }
};

TEST(FormulaTrace, ResultsBecomeMathCodes)
{
    Fixture f;
    f.ch1.fill(152);  // 1 V
    f.ch2.fill(127);
    // CH1*2 is 2 V, or 50 codes above position 60, hence 110. Infinity, NaN and 2500 codes for 100
    // V all end as a blank. CH1-3.4 is -2.4 V, 60 codes down, which lands on 0 itself.
    const std::pair<const char*, int> cases[] = {
        {"CH1*2", 110}, {"-CH1", 36}, {"CH1/0", 0}, {"CH1*100", 0}, {"sqrt(0-CH1)", 0}, {"CH1-3.4", 0},
    };
    for (const auto& [text, code] : cases) {
        ComputeFormulaCodes(f.In(), ItemsOf(text), f.out);
        EXPECT_EQ(f.out[0], code) << text;
        EXPECT_EQ(f.out[699], code) << text;
        EXPECT_EQ(f.out[1399], code) << text;
    }
    // A huge finite value is compared before it is converted.
    ComputeFormulaCodes(f.In(), ItemsOf("CH1*10000000000000000000000000000"), f.out);
    EXPECT_EQ(f.out[5], 0);
}

TEST(FormulaTrace, ALogicResultAtOneVoltIsTwentyFiveCodesUp)
{
    Fixture f;
    f.ch1.fill(152);
    FormulaTraceInput in = f.In();
    // At 1/25 V per code a true result, 1.0, stands 25 codes above position 60, and a false one
    // rests on 60.
    in.mathVoltsPerCode = 1.0F / 25;
    ComputeFormulaCodes(in, ItemsOf("CH1>0.5"), f.out);
    EXPECT_EQ(f.out[10], 85);
    ComputeFormulaCodes(in, ItemsOf("CH1>1.5"), f.out);
    EXPECT_EQ(f.out[10], 60);
}

TEST(FormulaTrace, TheRowsAreOrderedAndABlankTakesTheOtherCode)
{
    Fixture f;
    f.ch1.fill(127);
    f.ch1[3] = 152;          // first row: 2 V -> 110
    f.ch1[700 + 4] = 152;    // second row only
    f.ch1[5] = 252;          // 5 V: off the screen in the first row
    f.ch1[700 + 5] = 152;
    ComputeFormulaCodes(f.In(), ItemsOf("CH1*2"), f.out);
    EXPECT_EQ(f.out[3], 110);
    EXPECT_EQ(f.out[703], 60);
    // Column 4 had 60 in the first row and 110 in the second; the pair is swapped so that the
    // higher code comes first.
    EXPECT_EQ(f.out[4], 110);
    EXPECT_EQ(f.out[704], 60);
    // 5 V doubled is 250 codes above 60, far off the screen, so both rows take the 110 of the
    // second.
    EXPECT_EQ(f.out[5], 110);
    EXPECT_EQ(f.out[705], 110);
}

TEST(FormulaTrace, ColumnsOutsideTheWindowAreBlank)
{
    Fixture f;
    f.ch1.fill(152);
    FormulaTraceInput in = f.In();
    in.firstColumn = 10;
    // The first column is included and the last is not: 599 is drawn, 600 is blank.
    in.lastColumn = 600;
    ComputeFormulaCodes(in, ItemsOf("CH1"), f.out);
    EXPECT_EQ(f.out[9], 0);
    EXPECT_EQ(f.out[709], 0);
    EXPECT_EQ(f.out[10], 85);
    EXPECT_EQ(f.out[599], 85);
    EXPECT_EQ(f.out[600], 0);
    EXPECT_EQ(f.out[1398], 0);
    EXPECT_EQ(f.out[699], 85);  // the last column stays
}

TEST(FormulaLabel, NamesTheScaleOrTheLogicAndCutsLongTexts)
{
    EXPECT_EQ(BuildFormulaLabel(false, 12, "CH1*2"), "1U CH1*2");
    EXPECT_EQ(BuildFormulaLabel(false, 0, "CH1"), "100uU CH1");
    EXPECT_EQ(BuildFormulaLabel(true, 12, "CH1>0"), "Logic CH1>0");
    const std::string text(38, 'x');  // "1U " + 38 = 41 characters
    // The limit is 40 characters. A longer label keeps its first 32, here "1U " and 29 of the
    // text, and gets six dots; 37 characters of text just fit.
    EXPECT_EQ(BuildFormulaLabel(false, 12, text), "1U " + std::string(29, 'x') + "......");
    EXPECT_EQ(BuildFormulaLabel(false, 12, std::string(37, 'x')).size(), 40u);
}

}  // namespace
