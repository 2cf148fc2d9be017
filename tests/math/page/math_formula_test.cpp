// The ADVance mode on a started instrument: FUNCtion:EXPRession, the keyboard's items and
// keys, and Apply.

#include <gtest/gtest.h>

#include <string>

#include "math/formula/formula_edit.h"
#include "math/formula/formula_tokens.h"
#include "page/math_page_fixture.h"

namespace {

namespace item = math_item;
namespace f = formula_field;

// Drives the formula editor through two ways in: the expression command, and key presses on the
// menu items and the on-screen keyboard. Construction switches Math on and then selects the
// advanced mode, so a test begins on the page where a formula can be applied. Two records are
// compared throughout: the edited one, which takes each change, and the applied one, which changes
// when Apply accepts the text. A refused formula empties the editor and raises a prompt.
class MathFormulaTest : public MathPageTest {
protected:
    MathFormulaTest()
    {
        Locked([&] { page_.SwitchMathOn(); });
        Locked([&] { page_.SelectMode(math_mode::kAdvanced); });
    }
    void Key(uint16_t code, uint16_t count = 1)
    {
        // The first five soft keys belong to the formula items and the rest go to the page
        // handler. The count carries several steps in one event.
        const KeyArg key{code, count, 0};
        Locked([&] {
            if (code >= menu_key::kSoftKey1 && code <= menu_key::kSoftKey1 + 4)
                page_.OnFormulaItem(key);
            else
                page_.OnPage(key);
        });
    }
    std::string EditText() { return std::string(formula_rec::Text(page_.EditedFormula(), f::kEditText)); }
    bool Applied() { return page_.AppliedFormula()[f::kApplied] != 0; }

    static constexpr uint16_t kExpressionKey = menu_key::kSoftKey1 + 1;
    static constexpr uint16_t kDeleteKey = menu_key::kSoftKey1 + 2;
    static constexpr uint16_t kApplyKey = menu_key::kSoftKey1 + 4;
};

TEST_F(MathFormulaTest, TheTextIsAppliedOnlyFromTheAdvancedPage)
{
    // Away from the advanced page the command still fills the editor, but it stops short of Apply.
    Locked([&] { page_.Menu().SetPage(item::kType); });
    Command("FUNCtion:EXPRession", "CH1+CH2");
    EXPECT_EQ(EditText(), "CH1+CH2");
    EXPECT_FALSE(Applied());
    Locked([&] { page_.Menu().SetPage(item::kAdvancedType); });
    Command("FUNCtion:EXPRession", "CH1>0");
    EXPECT_TRUE(Applied());
    EXPECT_EQ(formula_rec::Text(page_.AppliedFormula(), f::kShownText), "CH1>0");
    // A comparison gives a true or false result, so the page reports a logic trace and the
    // expression flag is set.
    EXPECT_EQ(rig_.state.GetMathExprFlag(), 1);
    EXPECT_EQ(page_.IsLogicMathResult(), 1);
    // Text that is not a formula leaves both copies as they are.
    Command("FUNCtion:EXPRession", "ch1");
    EXPECT_EQ(EditText(), "CH1>0");
    EXPECT_TRUE(Applied());
}

TEST_F(MathFormulaTest, ARefusedFormulaClearsTheEditorAndStopsTheTrace)
{
    // A good formula goes in first, so that the cleared applied flag below can only come from the
    // refusal.
    Command("FUNCtion:EXPRession", "CH1*2");
    ASSERT_TRUE(Applied());
    Command("FUNCtion:EXPRession", "sin()");
    EXPECT_EQ(Prompt(), 39);
    EXPECT_FALSE(Applied());
    EXPECT_EQ(page_.EditedFormula(), EmptyFormulaRecord());
}

TEST_F(MathFormulaTest, TheKeyboardEntersKeysAndApplies)
{
    EXPECT_NE(page_.Menu().GetItemFlags(151) & menu_flag::kGreyed, 0u);
    Key(kExpressionKey);  // the pop-up
    Key(kExpressionKey);  // on
    Locked([&] { page_.Menu().ClosePopup(); });  // as its time out does
    EXPECT_EQ(Value(item::kExpression), 1u);
    EXPECT_NE(page_.GetPopupFlags() & math_overlay::kFormulaEditor, 0u);
    EXPECT_EQ(page_.Menu().GetItemFlags(151) & menu_flag::kGreyed, 0u);
    Key(menu_key::kSelect);  // the press that opened the keyboard
    EXPECT_EQ(EditText(), "");
    Key(menu_key::kSelect);  // CH1, the selected key
    EXPECT_EQ(EditText(), "CH1");
    EXPECT_EQ(page_.EditedFormula()[f::kSelectedKey], formula_token::kPlus);  // the first allowed
    // Two steps right from "+" pass "-" and land on "*".
    Key(menu_key::kSelectRight);
    Key(menu_key::kSelectRight);
    Key(menu_key::kSelect);
    EXPECT_EQ(EditText(), "CH1*");
    EXPECT_EQ(page_.EditedFormula()[f::kSelectedKey], formula_token::kOpen);
    Key(menu_key::kSelectLeft);  // over the operators to the last function
    Key(menu_key::kSelect);
    EXPECT_EQ(EditText(), "CH1*fabs(");
    // One press takes away the whole token, the name together with its bracket.
    Key(kDeleteKey);
    EXPECT_EQ(EditText(), "CH1*");
    Key(menu_key::kSelectLeft, 20);  // back over the functions and the sources to the sign "-"
    EXPECT_EQ(page_.EditedFormula()[f::kSelectedKey], formula_token::kSignMinus);
    Key(menu_key::kSelect);
    // The sign key enters an opening bracket along with the minus.
    EXPECT_EQ(EditText(), "CH1*(-");
    Key(kApplyKey);
    EXPECT_EQ(Prompt(), 39);
    EXPECT_EQ(EditText(), "");
    // The refusal leaves the keyboard open, so this press enters CH1 at once instead of being
    // spent on opening it.
    Key(menu_key::kSelect);
    EXPECT_EQ(EditText(), "CH1");
    Key(kApplyKey);
    EXPECT_TRUE(Applied());
    // An accepted formula closes the keyboard: the item returns to 0 and item 151 is greyed again.
    EXPECT_EQ(Value(item::kExpression), 0u);
    EXPECT_NE(page_.Menu().GetItemFlags(151) & menu_flag::kGreyed, 0u);
}

TEST_F(MathFormulaTest, ApplyWithTheMathTraceHiddenOnlyClearsTheEditor)
{
    Command("FUNCtion:EXPRession", "CH1*2");
    ASSERT_TRUE(Applied());
    // With the trace hidden, the new text is dropped and the formula applied earlier stays in
    // force.
    Locked([&] { rig_.vertical.SetChOnOff(source_id::kMath, 0); });
    Command("FUNCtion:EXPRession", "CH2*2");
    EXPECT_EQ(page_.EditedFormula(), EmptyFormulaRecord());
    EXPECT_EQ(formula_rec::Text(page_.AppliedFormula(), f::kShownText), "CH1*2");
}

}  // namespace
