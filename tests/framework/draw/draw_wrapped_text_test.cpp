// Word wrap (DrawWideTextWrapped) and line breaking (DrawWideTextLines). Every glyph of the
// test font is one dot at its pen on the line's row, 10 columns wide, so each case lists where
// its characters landed.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/state/sys_run_info.h"
#include "core/state/sys_run_state.h"
#include "framework/fonts/text_fixture.h"
#include "platform/clock.h"

namespace {

// Texts start at this row, and each further line lies kLine rows below the one before.
constexpr int kRow = 100;
constexpr int kLine = 22;

// Dots on one line at the given columns.
PixelSet Dots(int row, std::initializer_list<int> cols)
{
    PixelSet dots;
    for (int col : cols)
        dots.emplace(row, col);
    return dots;
}

// Takes the first set by value, so the caller's set stays as it was while the copy grows.
PixelSet Join(PixelSet a, const PixelSet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// A system state whose only language has the given font family.
class LanguageState {
public:
    explicit LanguageState(std::string_view family)
    {
        // A view of the state's own bytes rather than a copy, so writing through it changes what
        // the drawer later reads as the language family.
        const LanguageListBytes list = state_.LanguageList();
        list[0] = 1;
        std::copy(family.begin(), family.end(), list.begin() + kLanguageFamiliesOffset);
    }
    SysRunState* State() { return &state_; }

private:
    // Declared before state_, which is built from references to this object and the clock; members
    // are destroyed in reverse order, so both outlive it.
    std::unique_ptr<_SysRunInfo> info_ = std::make_unique<_SysRunInfo>();
    ManualClock clock_{0};
    SysRunState state_{*info_, clock_};
};

class WrappedTextTest : public TextTest {
protected:
    // Backslash and 'n' have glyphs so that a test can tell a line break from two drawn
    // characters, and 'x' is left out to serve as the missing character. A space moves the pen by
    // 10 but leaves no dot in the expected sets.
    void SetUp() override { LoadFont(DotFont(u"abcn\\ \u4E2D\u0142\u0153\u00E7", 10, 14)); }
};

// A word moves down when its end would pass the width; ending on it is fine. In "aa bb" the second
// word runs from 30 to 50, so it stays at width 50 and moves at 49. The result is the pen column
// on the last line, 50 and 20 for these two, or -1 for a missing character.
TEST_F(WrappedTextTest, WrapsWordsAtTheWidth)
{
    struct Case {
        std::string name;
        std::u16string text;
        int width;
        int result;
        PixelSet dots;
    };
    // A word wider than the line moves down even when it comes first, leaving the first line
    // empty, and then runs past the width: eight glyphs end at 80.
    const Case cases[] = {
        {"a word ending exactly at the width stays", u"aa bb", 50, 50, Dots(kRow, {0, 10, 30, 40})},
        {"a word one pixel too wide moves down", u"aa bb", 49, 20, Join(Dots(kRow, {0, 10}), Dots(kRow + kLine, {0, 10}))},
        {"backslash n breaks and is not drawn", u"a\\nb", 100, 10, Join(Dots(kRow, {0}), Dots(kRow + kLine, {0}))},
        {"words are never split", u"aaaaaaaa", 50, 80, Dots(kRow + kLine, {0, 10, 20, 30, 40, 50, 60, 70})},
        {"ideographs stand alone", u"a\u4E2D\u4E2D", 25, 10, Join(Dots(kRow, {0, 10}), Dots(kRow + kLine, {0}))},
        {"LF ends the text", u"ab\nab", 100, 20, Dots(kRow, {0, 10})},
        {"a missing character fails after the words before it", u"ab ax", 100, -1, Dots(kRow, {0, 10, 30})},
    };
    for (const Case& c : cases) {
        // Each case starts from a blank layer, otherwise dots of the previous one would count as
        // its own.
        layers_.Clear(kLayer, 0);
        EXPECT_EQ(layers_.DrawWideTextWrapped(kRow, 0, c.text.c_str(), c.width, kInk, kLayer), c.result) << c.name;
        EXPECT_EQ(layers_.Changed(kLayer), c.dots) << c.name;
    }
}

// Letters above 255 below the ideographs (Polish, French) belong to their words: a width that
// ends inside such a word moves all of it down, as it does a Latin-1 word.
TEST_F(WrappedTextTest, LettersOfEveryEuropeanLanguageStayInTheirWords)
{
    struct Case {
        std::string name;
        std::u16string text;
        int width;
        PixelSet dots;
    };
    // The word spans 20 to 60 and the width of 45 falls after its second letter. A break at the
    // letter above 255 would leave a dot at column 20 of the first line. None of these widths is a
    // multiple of 10, which matters because the two functions checked below disagree on a word
    // that ends exactly at the width.
    const Case cases[] = {
        {"a \u0142 word (as in W\u0142\u0105cz)", u"a b\u0142ab", 45, Join(Dots(kRow, {0}), Dots(kRow + kLine, {0, 10, 20, 30}))},
        {"an \u0153 word (as in c\u0153ur)", u"a c\u0153ab", 45, Join(Dots(kRow, {0}), Dots(kRow + kLine, {0, 10, 20, 30}))},
        {"a Latin-1 word breaks the same", u"a c\u00E7ab", 45, Join(Dots(kRow, {0}), Dots(kRow + kLine, {0, 10, 20, 30}))},
        {"ideographs still break between each other", u"\u4E2D\u4E2D\u4E2D\u4E2D", 25,
         Join(Dots(kRow, {0, 10}), Dots(kRow + kLine, {0, 10}))},
    };
    for (const Case& c : cases) {
        layers_.Clear(kLayer, 0);
        layers_.DrawWideTextWrapped(kRow, 0, c.text.c_str(), c.width, kInk, kLayer);
        EXPECT_EQ(layers_.Changed(kLayer), c.dots) << c.name;
        // Help text breaks at the same places.
        layers_.Clear(kLayer, 0);
        // The result 1 is the number of line breaks, not a pen column. A length of 99 and a count
        // of 9 are large enough to leave these texts uncut.
        EXPECT_EQ(layers_.DrawWideTextLines(kRow, 0, c.text.c_str(), c.width, 99, 0, 9, kInk, kLayer), 1) << c.name;
        EXPECT_EQ(layers_.Changed(kLayer), c.dots) << c.name;
    }
}

// Null text and zero width both fail with -1, while DrawWideTextLines answers 0 for a null text.
TEST_F(WrappedTextTest, WrapDrawsNothingWithoutTextOrWidth)
{
    EXPECT_EQ(layers_.DrawWideTextWrapped(kRow, 0, nullptr, 100, kInk, kLayer), -1);
    EXPECT_EQ(layers_.DrawWideTextWrapped(kRow, 0, u"ab", 0, kInk, kLayer), -1);
    EXPECT_TRUE(layers_.Changed(kLayer).empty());
}

// Unlike wrapping, a word must end strictly below the width to stay, and a backslash followed by
// 'n' is drawn as text. The result counts the breaks, or is -1 when a character is missing.
TEST_F(WrappedTextTest, BreaksLinesOfHelpText)
{
    struct Case {
        std::string name;
        std::u16string text;
        int width;
        int length;
        int first;
        int count;
        int result;
        PixelSet dots;
    };
    // Line `first` is drawn at the starting row, so "cc" of "ab\ncc\nab" lands on kRow. Lines
    // outside the range are still broken and counted, which makes that result 2 although one line
    // shows. In "aa bb cc" at width 50 each later word would end exactly at 50, so each gets a
    // line of its own.
    const Case cases[] = {
        {"a word ending exactly at the width moves down", u"aa bb", 50, 99, 0, 9, 1,
         Join(Dots(kRow, {0, 10}), Dots(kRow + kLine, {0, 10}))},
        {"backslash n is two characters", u"a\\nb", 100, 99, 0, 9, 0, Dots(kRow, {0, 10, 20, 30})},
        {"LF breaks and CR is skipped", u"ab\r\nc", 100, 99, 0, 9, 1, Join(Dots(kRow, {0, 10}), Dots(kRow + kLine, {0}))},
        {"only lines first .. first + count - 1", u"ab\ncc\nab", 100, 99, 1, 1, 2, Dots(kRow, {0, 10})},
        {"lines before first are broken too", u"aa bb cc", 50, 99, 1, 1, 2, Dots(kRow, {0, 10})},
        {"the text ends after length code units", u"abcabc", 100, 2, 0, 9, 0, Dots(kRow, {0, 10})},
        {"a long word stays whole in a Western language", u"aaaaaaaa", 50, 99, 0, 9, 1,
         Dots(kRow + kLine, {0, 10, 20, 30, 40, 50, 60, 70})},
        {"characters above 255 break by their own advance", u"\u4E2D\u4E2D\u4E2D", 30, 99, 0, 9, 1,
         Join(Dots(kRow, {0, 10}), Dots(kRow + kLine, {0}))},
        {"a missing character fails", u"ab ax", 100, 99, 0, 9, -1, Dots(kRow, {0, 10, 30})},
    };
    for (const Case& c : cases) {
        layers_.Clear(kLayer, 0);
        EXPECT_EQ(layers_.DrawWideTextLines(kRow, 0, c.text.c_str(), c.width, c.length, c.first, c.count, kInk, kLayer),
                  c.result)
            << c.name;
        EXPECT_EQ(layers_.Changed(kLayer), c.dots) << c.name;
    }
}

TEST_F(WrappedTextTest, LongWordsBreakInsideOnlyOutsideTheWesternFamily)
{
    struct Case {
        std::string family;
        int result;
        PixelSet dots;
    };
    // The word first moves down whole in both families. Outside the Western one it is then split:
    // four glyphs end at 40, the fifth would end at 50 and is not below the width, so it opens a
    // third line and the result becomes 2.
    const Case cases[] = {
        {"Western", 1, Dots(kRow + kLine, {0, 10, 20, 30, 40, 50, 60, 70})},
        {"Chinese", 2, Join(Dots(kRow + kLine, {0, 10, 20, 30}), Dots(kRow + 2 * kLine, {0, 10, 20, 30}))},
    };
    for (const Case& c : cases) {
        LanguageState language(c.family);
        layers_.SetRunState(language.State());
        layers_.Clear(kLayer, 0);
        EXPECT_EQ(layers_.DrawWideTextLines(kRow, 0, u"aaaaaaaa", 50, 99, 0, 9, kInk, kLayer), c.result) << c.family;
        EXPECT_EQ(layers_.Changed(kLayer), c.dots) << c.family;
        // Wrapping never splits a word, whatever the language.
        layers_.Clear(kLayer, 0);
        layers_.DrawWideTextWrapped(kRow, 0, u"aaaaaaaa", 50, kInk, kLayer);
        EXPECT_EQ(layers_.Changed(kLayer), Dots(kRow + kLine, {0, 10, 20, 30, 40, 50, 60, 70})) << c.family;
        // The language state dies at the end of this iteration, so the drawer must let go of it
        // first.
        layers_.SetRunState(nullptr);
    }
}

// The family of the language decides, not the letters: a Polish word wider than the pane
// breaks inside it, a French one of the same letters moves down whole and runs past.
TEST_F(WrappedTextTest, OnlyTheCentralEuropeanFamilyBreaksALongWordInside)
{
    struct Case {
        std::string family;
        int result;
        PixelSet dots;
    };
    // Six letters take 60 columns against a width of 50. The split puts four on one line and two
    // on the next; the unsplit word ends at 60.
    const Case cases[] = {
        {"CentralEuropean", 2, Join(Dots(kRow + kLine, {0, 10, 20, 30}), Dots(kRow + 2 * kLine, {0, 10}))},
        {"Western", 1, Dots(kRow + kLine, {0, 10, 20, 30, 40, 50})},
    };
    for (const Case& c : cases) {
        LanguageState language(c.family);
        layers_.SetRunState(language.State());
        layers_.Clear(kLayer, 0);
        EXPECT_EQ(layers_.DrawWideTextLines(kRow, 0, u"a\u0142\u0153a\u0142\u0153", 50, 99, 0, 9, kInk, kLayer),
                  c.result)
            << c.family;
        EXPECT_EQ(layers_.Changed(kLayer), c.dots) << c.family;
        layers_.SetRunState(nullptr);
    }
}

// Zero is the count of breaks here, not an error: neither a null text nor a length of 0 reaches a
// second line.
TEST_F(WrappedTextTest, LinesWithoutTextDrawNothing)
{
    EXPECT_EQ(layers_.DrawWideTextLines(kRow, 0, nullptr, 100, 9, 0, 9, kInk, kLayer), 0);
    EXPECT_EQ(layers_.DrawWideTextLines(kRow, 0, u"ab", 100, 0, 0, 9, kInk, kLayer), 0);
    EXPECT_TRUE(layers_.Changed(kLayer).empty());
}

}  // namespace
