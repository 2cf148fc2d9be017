/*
 * Checks the text helpers behind the readouts with tables of input and expected text, with no
 * drawer or state involved. The lookups are probed at and just past the ends of their ranges, and
 * the formatters at values where the unit or the number of decimals changes.
 */
#include "framework/draw/readout_texts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace readout_text;

TEST(ReadoutTexts, LookupsAnswerTheirTextsAndNothingOutsideTheTable)
{
    struct Case {
        std::function<std::string_view(int)> lookup;
        int value;
        std::string text;
    };
    // An empty text has two meanings here: PointPrefix 512 is a valid entry without a prefix,
    // while 517 lies outside the table. The micro sign is the single byte 0xB5, not a UTF-8
    // sequence.
    const std::vector<Case> cases{
        {TimeUnit, 256, "s"},          {TimeUnit, 258, "\xB5s"},    {TimeUnit, 260, "ps"},   {TimeUnit, 261, ""},
        {TimeUnit, 255, ""},           {FrequencyUnit, 512, "Hz"},   {FrequencyUnit, 515, "GHz"},
        {FrequencyUnit, 516, ""},      {PointPrefix, 512, ""},       {PointPrefix, 513, "k"}, {PointPrefix, 516, "T"},
        {PointPrefix, 517, ""},        {DepthChoice, 0, "Auto"},     {DepthChoice, 6, "56M"}, {DepthChoice, 7, ""},
        {DepthChoice, -1, ""},         {ProbeText, 0, "0.001X"},     {ProbeText, 7, "2000X"}, {ProbeText, 8, ""},
        {TriggerTypeName, 0, "E"},     {TriggerTypeName, 8, "Dur"},  {TriggerTypeName, 16, "LIN"},
        {TriggerTypeName, 17, ""},     {CouplingName, 4, "NF"},      {CouplingName, 5, ""},
        {ConditionLetter, 3, "R"},     {ConditionLetter, -1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.lookup(c.value)), c.text) << "value " << c.value;
}

TEST(ReadoutTexts, CustomProbeFormatsFollowTheRatio)
{
    // Decimals shrink as the ratio grows: five for 0.0005, three for 5, two for 50 and one from
    // 500 on.
    const std::vector<std::pair<double, std::string>> cases{
        {0.0005, "0.00050X"}, {5, "5.000X"}, {50, "50.00X"}, {500, "500.0X"}, {5000, "5000.0X"}};
    for (const auto& [ratio, text] : cases)
        EXPECT_EQ(CustomProbeText(ratio), text) << ratio;
}

TEST(ReadoutTexts, DepthShowsWholeAndFractionalAutoDepthsAndFixedChoices)
{
    struct Case {
        int choice;
        double autoDepth;
        std::string text;
    };
    // Choice 0 formats the automatic depth and ends in a space, so 3500 gives "3.5kpts ". Choice 5
    // ignores the 7000 beside it and gives "28Mpts". Choice 7 is outside the table and yields
    // nothing, not even the unit.
    const Case cases[] = {
        {0, 7000, "7kpts "}, {0, 3500, "3.5kpts "}, {0, 56e6, "56Mpts "}, {5, 7000, "28Mpts"}, {1, 0, "7kpts"},
        {7, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DepthText(c.choice, c.autoDepth), c.text) << c.choice << " " << c.autoDepth;
}

TEST(ReadoutTexts, HorizontalOffsetUsesKilosecondsFromAThousandSeconds)
{
    // 999 stays in seconds while 1500 is divided by 1000 and shown as 1.50ks; smaller values scale
    // down to ms or ns, with two decimals throughout.
    const std::vector<std::pair<double, std::string>> cases{
        {1500, "1.50ks"}, {999, "999.00s"}, {0.0025, "2.50ms"}, {2e-8, "20.00ns"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(HorizontalOffsetText(seconds), text) << seconds;
}

}  // namespace
