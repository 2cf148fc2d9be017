/*
 * Holds the web panel's button table to an exact list of names and command texts, tries names that
 * are close to real ones, and scans for commands without a closing line feed. The first two tests
 * go through FindWebKeyCommand, while the last reads WebKeyCommandMap directly, so both the lookup
 * and the table's contents are covered.
 */
#include "core/panel/web_key_command_map.h"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(WebKeyCommandMap, HoldsEveryButtonOfTheWebPanel)
{
    // Two names may share a command: "ERF" and "REF" both give ":KEY:REF\n". Commands are compared
    // exactly, including their mixed case and the line feed.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"PRINT_SCREEN", ":KEY:PSCReen\n"}, {"MENU", ":KEY:MENu\n"},
        {"F1", ":KEY:F1\n"}, {"F2", ":KEY:F2\n"}, {"F3", ":KEY:F3\n"},
        {"F4", ":KEY:F4\n"}, {"F5", ":KEY:F5\n"}, {"F6", ":KEY:F6\n"},
        {"F7", ":KEY:PGDN\n"}, {"MULTI_BTN_LEFT", ":KEY:FKNLeft\n"},
        {"MULTI_BTN_RIGHT", ":KEY:FKNRight\n"}, {"MULTI_BTN_CLICKED", ":KEY:FKNob\n"},
        {"MEASURE", ":KEY:MEASure\n"}, {"CURSOR", ":KEY:CURSor\n"},
        {"ACQUIRE", ":KEY:ACQuire\n"}, {"DISPLAY", ":KEY:DISPlay\n"},
        {"STORAGE", ":KEY:STORage\n"}, {"UTILITY", ":KEY:UTILity\n"},
        {"HOME", ":KEY:HOMe\n"}, {"FORCE", ":KEY:TFORe\n"},
        {"NAVIGATE", ":KEY:NAVigate\n"}, {"ERF", ":KEY:REF\n"},
        {"REF", ":KEY:REF\n"}, {"RUN_STOP", ":KEY:RS\n"},
        {"AUTO", ":KEY:AUTO\n"}, {"NAVIGATE_LEFT", ":KEY:LEFT"},
        {"NAVIGATE_CENTER", ":KEY:STOP"}, {"NAVIGATE_RIGHT", ":KEY:RIGHt"},
        {"V_POS_LEFT", ":KEY:VPKNLeft\n"}, {"V_POS_RIGHT", ":KEY:VPKNRight\n"},
        {"V_POS_CLICKED", ":KEY:VPKNob\n"}, {"MATH", ":KEY:MATH\n"},
        {"V_SCALE_LEFT", ":KEY:VBKNLeft\n"}, {"V_SCALE_RIGHT", ":KEY:VBKNRight\n"},
        {"V_SCALE_CLICKED", ":KEY:VBKNob\n"}, {"CH1", ":KEY:CH1\n"},
        {"CH2", ":KEY:CH2\n"}, {"CH3", ":KEY:CH3\n"},
        {"CH4", ":KEY:CH4\n"}, {"H_POS_LEFT", ":KEY:HPKNLeft\n"},
        {"H_POS_RIGHT", ":KEY:HPKNRight\n"}, {"H_POS_CLICKED", ":KEY:HPKNob\n"},
        {"HORI_MENU", ":KEY:HMENu\n"}, {"H_SCALE_LEFT", ":KEY:TBKNLeft\n"},
        {"H_SCALE_RIGHT", ":KEY:TBKNRight\n"}, {"H_SCALE_CLICKED", ":KEY:TBKNob\n"},
        {"DECODE", ":KEY:DECode\n"}, {"TRIG_LEVEL_LEFT", ":KEY:TPKNLeft\n"},
        {"TRIG_LEVEL_RIGHT", ":KEY:TPKNRight\n"}, {"TRIG_LEVEL_CLICKED", ":KEY:TPKNob\n"},
        {"TRIG_MENU", ":KEY:TMENu\n"}, {"DEFAULT", ":KEY:DEFault\n"},
        {"HELP", ":KEY:HELP\n"},
    };
    // Counting distinct names supports the size check below: if a name were listed twice here,
    // equal sizes would no longer prove that the table holds nothing else.
    std::set<std::string_view> names;
    for (const auto& [name, command] : expected) {
        EXPECT_EQ(FindWebKeyCommand(name), command) << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), std::size(expected));
    EXPECT_EQ(WebKeyCommandMap.size(), std::size(expected)) << "no button beyond these";
}

TEST(WebKeyCommandMap, OtherNamesFindNothing)
{
    // A miss gives nullopt, not an empty command. These names show that case counts, that a
    // trailing space is not trimmed and that a prefix such as "NAVIGATE_" does not match.
    for (const std::string_view name : {"ref", "Menu", "", "F8", "REF ", "NAVIGATE_"})
        EXPECT_EQ(FindWebKeyCommand(name), std::nullopt) << '"' << name << '"';
}

TEST(WebKeyCommandMap, OnlyTheNavigationLinesLackALineFeed)
{
    // Collecting the names in a set makes the comparison independent of the table's order.
    std::set<std::string_view> withoutLineFeed;
    for (const auto& entry : WebKeyCommandMap)
        if (!entry.command.ends_with('\n'))
            withoutLineFeed.insert(entry.name);
    EXPECT_EQ(withoutLineFeed, (std::set<std::string_view>{"NAVIGATE_LEFT", "NAVIGATE_CENTER", "NAVIGATE_RIGHT"}));
}

}  // namespace
