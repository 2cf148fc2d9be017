// The key-to-topic map of help on a key.

#include <gtest/gtest.h>

#include "pages/help/help_topics.h"

namespace {

TEST(HelpTopicsTest, EveryKeyOfTheMapFindsItsTopicAndOtherKeysTheFirst)
{
    struct Case {
        int code;
        size_t topic;
    };
    const Case cases[] = {
        {40, 0},  {41, 1},  {53, 2},  {44, 3},  {52, 4},  {90, 5},  {54, 6},   {55, 7},
        {56, 8},  {57, 9},  {58, 10}, {89, 11}, {48, 12}, {59, 13}, {63, 14},  {62, 15},
        {66, 16}, {91, 17}, {51, 18}, {46, 19}, {49, 20}, {50, 21}, {278, 21},
        // Keys without a topic, and codes no key has.
        {33, 0},  {85, 0},  {60, 0},  {200, 0}, {-1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpTopicOfKey(c.code), c.topic) << c.code;
}

}  // namespace
