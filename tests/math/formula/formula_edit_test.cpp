/*
 * Exercises the editing of a formula record: keys go in and come out as tokens together with their
 * text, a bit mask tells which keys may follow, and plain text is turned into tokens. Records are
 * mostly built by inserting key codes into an empty one, after which the text, the tokens or the
 * mask are compared. The mask is refreshed in a step of its own, which has to run after the edits.
 * The last test damages a sound record in one place at a time and expects it to be refused.
 */
#include "math/formula/formula_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/formula/formula_tokens.h"

namespace {

namespace tk = formula_token;

// Eight pixels a character, so 312 pixels are 39 characters.
int EightPixels(std::string_view text) { return static_cast<int>(text.size()) * 8; }
// Every text measures 0 pixels, so the width limit cannot refuse a key and only the other limits
// count.
int NoWidth(std::string_view) { return 0; }

std::string EditText(const FormulaRecordBytes& r) { return std::string(formula_rec::Text(r, formula_field::kEditText)); }

// Returns just the counted tokens; the 255 codes that fill the unused places are left out.
std::vector<uint8_t> Tokens(const FormulaRecordBytes& r)
{
    const auto tokens = formula_rec::Tokens(r);
    return {tokens.begin(), tokens.begin() + r[formula_field::kTokenCount]};
}

// Inserts the keys in order and refreshes the mask once after the last one, since Allows reads the
// mask stored in the record. A refused key fails the test, but the keys after it are still tried.
FormulaRecordBytes Typed(std::initializer_list<uint8_t> keys)
{
    FormulaRecordBytes record = EmptyFormulaRecord();
    for (const uint8_t key : keys)
        EXPECT_TRUE(InsertFormulaKey(record, key, NoWidth)) << int{key};
    UpdateFormulaKeyMask(record);
    return record;
}

// Bit n of the mask belongs to key n. The shift binds tighter than the &, and a 32-bit mask would
// be too narrow for codes up to 47.
bool Allows(const FormulaRecordBytes& r, uint8_t key) { return (formula_rec::KeyMask(r) >> key & 1u) != 0; }

TEST(FormulaKeyMask, FollowsTheLastToken)
{
    struct Case {
        std::initializer_list<uint8_t> keys;
        std::initializer_list<uint8_t> allowed;
        std::initializer_list<uint8_t> refused;
    };
    // Codes 0 and 1 are the sources, 2 to 19 functions, 20 to 24 arithmetic, 25 and 26 the
    // parentheses, 27 to 34 comparisons, 35 to 44 the digits, 45 the point, 46 and 47 the signs.
    // "sin(" and "(" both end in token 25, yet the signs are allowed only after the bare
    // parenthesis.
    const Case cases[] = {
        {{}, {0, 2, 25, 35, 46, 47}, {20, 26, 27, 45}},
        {{tk::kSin}, {0, 2, 25, 35}, {26, 46, 47, 20}},
        {{0}, {20, 24, 27, 34}, {0, 25, 35, 26, 46}},
        {{0, 22}, {0, 2, 25, 35, 47}, {46, 20, 26}},
        {{25}, {0, 2, 25, 35, 46, 47}, {20, 26}},
        {{25, 0}, {20, 26, 27}, {0, 35}},
        {{25, 0, 26}, {20, 27}, {26, 0}},
        {{0, 27}, {0, 35, 46}, {47, 20}},
        {{36}, {20, 27, 35, 45}, {0, 26}},
        {{36, 45}, {35, 44}, {45, 20, 0}},
        {{36, 45, 37}, {35, 20}, {45}},
        {{0, 20, tk::kSignMinus}, {0, 2, 25, 35}, {46, 47, 20, 26}},
    };
    for (const Case& c : cases) {
        const FormulaRecordBytes record = Typed(c.keys);
        for (const uint8_t key : c.allowed)
            EXPECT_TRUE(Allows(record, key)) << EditText(record) << " key " << int{key};
        for (const uint8_t key : c.refused)
            EXPECT_FALSE(Allows(record, key)) << EditText(record) << " key " << int{key};
    }
    // ")" only with an open "(" and after a value.
    EXPECT_TRUE(Allows(Typed({25, 36}), 26));
    // Two opened and one closed leave one open, so another ")" fits. In the next line none is left
    // open, and in the last the number ends in its point.
    EXPECT_TRUE(Allows(Typed({25, 25, 0, 26}), 26));
    EXPECT_FALSE(Allows(Typed({25, 0, 26}), 26));
    EXPECT_FALSE(Allows(Typed({25, 36, 45}), 26));
}

TEST(FormulaInsert, FunctionsBringTheirParenthesisAndSignsStandAfterOne)
{
    const FormulaRecordBytes sine = Typed({tk::kSin});
    EXPECT_EQ(EditText(sine), "sin(");
    EXPECT_EQ(Tokens(sine), (std::vector<uint8_t>{4, 25}));
    // After "*" the sign key adds its own "(", so three keys give four tokens. Right after a "("
    // it adds none, as the bracketed case shows.
    const FormulaRecordBytes sign = Typed({0, 22, tk::kSignMinus});
    EXPECT_EQ(EditText(sign), "CH1*(-");
    EXPECT_EQ(Tokens(sign), (std::vector<uint8_t>{0, 22, 25, 47}));
    const FormulaRecordBytes bracketed = Typed({25, tk::kSignMinus});
    EXPECT_EQ(EditText(bracketed), "(-");
    EXPECT_EQ(Tokens(bracketed), (std::vector<uint8_t>{25, 47}));
}

TEST(FormulaDelete, AFunctionGoesWithItsParenthesis)
{
    FormulaRecordBytes record = Typed({0, 22, tk::kSin});
    DeleteFormulaToken(record);
    EXPECT_EQ(EditText(record), "CH1*");
    EXPECT_EQ(Tokens(record), (std::vector<uint8_t>{0, 22}));
    // The two places freed by the function and its "(" must return to 255, or old codes would
    // stand behind the counted tokens.
    EXPECT_EQ(formula_rec::Tokens(record)[2], 255);
    EXPECT_EQ(formula_rec::Tokens(record)[3], 255);
    FormulaRecordBytes sign = Typed({0, 22, tk::kSignMinus});
    // A sign is removed alone: the "(" that came in with it stays and takes a second delete.
    DeleteFormulaToken(sign);
    EXPECT_EQ(EditText(sign), "CH1*(");
    FormulaRecordBytes empty = EmptyFormulaRecord();
    DeleteFormulaToken(empty);
    EXPECT_EQ(empty, EmptyFormulaRecord());
}

TEST(FormulaInsert, TheLimitsRefuseAKeyAndKeepTheFormula)
{
    // The 54th character fits, one more does not.
    FormulaRecordBytes record = EmptyFormulaRecord();
    // The mask is not refreshed between the keys; the loop tests the limits alone.
    for (int i = 0; i < 54; ++i)
        ASSERT_TRUE(InsertFormulaKey(record, 36, NoWidth));
    EXPECT_EQ(EditText(record).size(), 54u);
    const FormulaRecordBytes full = record;
    EXPECT_FALSE(InsertFormulaKey(record, 20, NoWidth));
    EXPECT_EQ(record, full);
    // "floor(" after 52 characters would make 58.
    FormulaRecordBytes nearly = EmptyFormulaRecord();
    for (int i = 0; i < 52; ++i)
        ASSERT_TRUE(InsertFormulaKey(nearly, 36, NoWidth));
    // A key with several characters goes in whole or not at all, so the complete record is
    // compared and not just its text.
    const FormulaRecordBytes before = nearly;
    EXPECT_FALSE(InsertFormulaKey(nearly, tk::kFloor, NoWidth));
    EXPECT_EQ(nearly, before);
    // 39 characters are 312 pixels; the 40th is refused.
    FormulaRecordBytes wide = EmptyFormulaRecord();
    for (int i = 0; i < 39; ++i)
        ASSERT_TRUE(InsertFormulaKey(wide, 36, EightPixels));
    EXPECT_FALSE(InsertFormulaKey(wide, 36, EightPixels));
    EXPECT_EQ(EditText(wide).size(), 39u);
}

TEST(FormulaSelection, MovesOverAllowedKeysAndWraps)
{
    // Bit 47 needs the 64-bit one, because shifting a 32-bit value that far is undefined.
    const uint64_t mask = (1u << 3) | (1u << 10) | (uint64_t{1} << 47);
    EXPECT_EQ(StepAllowedKey(mask, 3, 1), 10);
    EXPECT_EQ(StepAllowedKey(mask, 3, 2), 47);
    EXPECT_EQ(StepAllowedKey(mask, 47, 1), 3);
    EXPECT_EQ(StepAllowedKey(mask, 3, -1), 47);
    // With no key allowed the selection stays where it is, so the search has to end even on an
    // empty mask.
    EXPECT_EQ(StepAllowedKey(0, 5, 3), 5);
    EXPECT_EQ(FirstAllowedKey(mask, 11), 47);
    // The search includes its starting key: from 10 it finds 10, from 11 it goes on to 47, and
    // from 48, past the last key, it wraps to 3.
    EXPECT_EQ(FirstAllowedKey(mask, 10), 10);
    EXPECT_EQ(FirstAllowedKey(mask, 48 - 0), 3);
}

TEST(FormulaText, ReadsTokensByTheLongestMatch)
{
    struct Case {
        const char* text;
        bool read;
        std::vector<uint8_t> tokens;
        const char* shown;
    };
    // "sinc" must not be read as "sin" and a stray "c". An unfinished name at the end is dropped
    // and the text still counts as read, as with "si", while "six" can no longer become a name and
    // fails the whole text. Quotes and backslashes are skipped, spaces are not.
    const Case cases[] = {
        {"sinc(CH1)", true, {8, 25, 0, 26}, "sinc(CH1)"},
        {"sin(CH1)", true, {4, 25, 0, 26}, "sin(CH1)"},
        {">=", true, {29}, ">="},
        {"CH1>0", true, {0, 27, 35}, "CH1>0"},
        {"-CH1+2", true, {21, 0, 20, 37}, "-CH1+2"},
        {"\"CH1\"", true, {0}, "CH1"},
        {"C\\H1", true, {0}, "CH1"},
        {"CH1*sin", true, {0, 22}, "CH1*"},  // the undecided "sin" is dropped
        {"CH1||CH2", true, {0, 34, 1}, "CH1||CH2"},
        {"ch1", false, {}, ""},
        {"CH1 +2", false, {}, ""},
        {"CH3", false, {}, ""},
        {"si", true, {}, ""},
        {"six", false, {}, ""},
    };
    for (const Case& c : cases) {
        const std::optional<TokenizedFormula> result = TokenizeFormulaText(c.text);
        ASSERT_EQ(result.has_value(), c.read) << c.text;
        if (!result)
            continue;
        std::vector<uint8_t> tokens;
        // Unused places hold 255, so they are filtered out before the comparison.
        for (const uint8_t t : result->tokens)
            if (t != 255)
                tokens.push_back(t);
        EXPECT_EQ(tokens, c.tokens) << c.text;
        EXPECT_EQ(result->text, c.shown) << c.text;
    }
    // The explicit length of 7 carries the zero byte into the call; a plain C string would already
    // end there and test nothing.
    EXPECT_EQ(TokenizeFormulaText(std::string_view("CH1\0CH2", 7))->text, "CH1");
}

TEST(FormulaRecordCheck, RefusesBrokenRecordsAndKeepsSoundOnes)
{
    FormulaRecordBytes valid = Typed({0, 22, 37});
    StoreFormulaText(valid, "CH1*2");
    EXPECT_TRUE(IsLoadableFormulaRecord(valid));
    EXPECT_EQ(LoadedFormulaRecord(valid), valid);
    // Works on a copy, so each change is judged alone against an otherwise sound record.
    const auto broken = [&valid](auto change) {
        FormulaRecordBytes r = valid;
        change(r);
        return IsLoadableFormulaRecord(r);
    };
    EXPECT_FALSE(broken([](FormulaRecordBytes& r) { r[formula_field::kTokenCount] = 61; }));
    EXPECT_FALSE(broken([](FormulaRecordBytes& r) { r[formula_field::kTokenCount] = 60; }));
    // 48 is the first code past the last key, 47.
    EXPECT_FALSE(broken([](FormulaRecordBytes& r) { r[formula_field::kTokens + 1] = 48; }));
    // The formula has three tokens, so a code in place 5 stands behind the end mark.
    EXPECT_FALSE(broken([](FormulaRecordBytes& r) { r[formula_field::kTokens + 5] = 3; }));
    EXPECT_FALSE(broken([](FormulaRecordBytes& r) { r[formula_field::kSelectedKey] = 48; }));
    // Filling all bytes leaves the text without a terminating zero.
    EXPECT_FALSE(broken([](FormulaRecordBytes& r) {
        std::fill_n(r.begin() + formula_field::kEditText, kFormulaTextBytes, uint8_t{'A'});
    }));
    EXPECT_FALSE(broken([](FormulaRecordBytes& r) {
        std::fill_n(r.begin() + formula_field::kShownText, kFormulaTextBytes, uint8_t{'A'});
    }));
    EXPECT_TRUE(IsLoadableFormulaRecord(EmptyFormulaRecord()));
}

}  // namespace
