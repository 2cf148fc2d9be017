// The help browser's cursor, window and reading mode, driven by knob steps and presses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/help/help_browser.h"

namespace {

// Topics with these entry counts; entry texts are empty, so nothing is scrollable until a
// test gives an entry its line count.
std::vector<HelpTopic> Topics(const std::vector<int>& entryCounts)
{
    std::vector<HelpTopic> topics;
    for (const int count : entryCounts) {
        HelpTopic topic;
        topic.entries.resize(static_cast<size_t>(count));
        topics.push_back(std::move(topic));
    }
    return topics;
}

// 'd' one knob step down the list (Select_Left), 'u' one up, 's' the knob's press.
void Drive(HelpBrowser& browser, const std::string& actions)
{
    for (const char action : actions) {
        if (action == 's')
            browser.Select();
        else
            browser.Step(action == 'd' ? 1 : -1);
    }
}

TEST(HelpBrowserTest, KnobStepsMoveTheCursorAndTheWindowAsWritten)
{
    struct Case {
        const char* name;
        std::vector<int> entries;
        std::string actions;
        int cursorLine;
        int firstLine;
        int totalLines;
    };
    const std::vector<int> twenty(20, 0);
    const Case cases[] = {
        {"line 12 stays in the first window", twenty, std::string(11, 'd'), 12, 1, 20},
        {"line 13 moves the window to 2..13", twenty, std::string(12, 'd'), 13, 2, 20},
        {"back above the window moves it up", twenty, std::string(12, 'd') + std::string(12, 'u'), 1, 1, 20},
        {"the first topic holds the cursor", {0, 0}, "uu", 1, 1, 2},
        {"the last topic holds the cursor", {0, 0}, "ddd", 2, 1, 2},
        {"a press expands a topic with entries", {3, 0}, "s", 1, 1, 5},
        {"a second press collapses it", {3, 0}, "ss", 1, 1, 2},
        {"a topic without entries does not expand", {0, 3}, "s", 1, 1, 2},
        {"steps walk the entries", {3, 0}, "sdd", 3, 1, 5},
        {"past the last entry to the next topic", {3, 0}, "sdddd", 5, 1, 5},
        {"the last topic's last entry holds the cursor", {0, 2}, "dsddd", 4, 1, 4},
        {"up from an expanded topic to the previous one's last entry", {2, 2}, "sdddsu", 3, 1, 6},
        {"up from a collapsed topic lands on the topic line of an expanded one", {2, 0}, "sddddu", 1, 1, 4},
        {"up from the first topic line stays there", {2}, "su", 1, 1, 3},
    };
    for (const Case& c : cases) {
        HelpBrowser browser;
        browser.Reset(Topics(c.entries));
        Drive(browser, c.actions);
        EXPECT_EQ(browser.CursorLine(), c.cursorLine) << c.name;
        EXPECT_EQ(browser.FirstLine(), c.firstLine) << c.name;
        // The end is one past the twelve-line window and does not shrink with the list: two lines
        // still give 13.
        EXPECT_EQ(browser.WindowEnd(), c.firstLine + 12) << c.name;
        EXPECT_EQ(browser.TotalLines(), c.totalLines) << c.name;
    }
}

TEST(HelpBrowserTest, HelpOnAKeyScrollsAsLittleAsShowsItsTopic)
{
    struct Case {
        const char* name;
        std::string before;
        size_t topic;
        int firstLine;
    };
    const Case cases[] = {
        {"inside the window", "", 5, 1},
        {"line 25 of 30 shows lines 19..30", "", 24, 19},
        {"line 14 of 30 becomes the first line", "", 13, 14},
        {"above the window", std::string(20, 'd'), 2, 3},
    };
    for (const Case& c : cases) {
        HelpBrowser browser;
        browser.Reset(Topics(std::vector<int>(30, 0)));
        Drive(browser, c.before);
        ASSERT_TRUE(browser.ShowTopic(c.topic)) << c.name;
        EXPECT_EQ(browser.CursorLine(), static_cast<int>(c.topic) + 1) << c.name;
        EXPECT_EQ(browser.FirstLine(), c.firstLine) << c.name;
    }
}

TEST(HelpBrowserTest, HelpOnAKeyLandsOnTheTopicLineOfAnExpandedTopic)
{
    HelpBrowser browser;
    browser.Reset(Topics({3, 2}));
    Drive(browser, "sdd");
    ASSERT_TRUE(browser.ShowTopic(0));
    EXPECT_EQ(browser.CursorLine(), 1);
    EXPECT_EQ(browser.CurrentEntry(), nullptr);
    EXPECT_EQ(browser.LineAt(2).entry, 1);
}

TEST(HelpBrowserTest, AScrollableEntryIsReadAndScrollsWithinItsLines)
{
    HelpBrowser browser;
    browser.Reset(Topics({1}));
    // Opens the topic and steps onto its only entry; on the topic's own line there would be no
    // current entry.
    Drive(browser, "sd");
    HelpEntry* entry = browser.CurrentEntry();
    ASSERT_NE(entry, nullptr);
    browser.Select();
    EXPECT_FALSE(browser.Reading()) << "the pane has not yet found it long";

    // Sets by hand what the pane would find out about the text's length; without `scrollable` a
    // press does not start reading.
    entry->lineCount = 15;
    entry->scrollable = true;
    browser.Select();
    ASSERT_TRUE(browser.Reading());
    std::vector<int> firstLines;
    // Six steps down stop at 15 - 12 = 3 and seven up stop at 0. Steps past a limit are dropped
    // and not saved up, so the first step up already goes from 3 to 2.
    for (const char action : std::string("dddddduuuuuuu")) {
        Drive(browser, std::string(1, action));
        firstLines.push_back(entry->firstLine);
    }
    // 15 lines from line 3 still leave 12 below it; from line 4 only 11.
    EXPECT_EQ(firstLines, (std::vector<int>{1, 2, 3, 3, 3, 3, 2, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(browser.CursorLine(), 2) << "reading leaves the cursor where it is";
    // In reading mode the same press leaves it again.
    browser.Select();
    EXPECT_FALSE(browser.Reading());
}

TEST(HelpBrowserTest, AnEmptyBrowserIgnoresTheKnobAndHelpOnKeys)
{
    HelpBrowser browser;
    browser.Reset({});
    Drive(browser, "dsu");
    EXPECT_FALSE(browser.ShowTopic(0));
    // The cursor line is 1 even when there are no lines, so it does not prove that a line exists;
    // the total of 0 and the null topic do.
    EXPECT_EQ(browser.CursorLine(), 1);
    EXPECT_EQ(browser.TotalLines(), 0);
    EXPECT_EQ(browser.CurrentTopic(), nullptr);
    EXPECT_EQ(browser.CurrentEntry(), nullptr);
    EXPECT_EQ(browser.LineAt(1).topic, nullptr);
}

TEST(HelpBrowserTest, HelpOnAMissingTopicChangesNothing)
{
    HelpBrowser browser;
    browser.Reset(Topics({0, 0, 0}));
    Drive(browser, "d");
    EXPECT_FALSE(browser.ShowTopic(21));
    EXPECT_EQ(browser.CursorLine(), 2);
}

}  // namespace
