// The three numberings of a source and the constant tables the pages and commands share.

#include <gtest/gtest.h>

#include <string>

#include "measure/engine/measure_vocabulary.h"

namespace {

// Checks that the source numberings convert into each other and that the item tables can be
// indexed by id. The spare channel and an index outside the enumeration have no source number, so
// the conversion comes back empty for them.
TEST(MeasureVocabularyTest, SourceOptionsChannelIndexesAndSourceNumbersMeet)
{
    EXPECT_EQ(ChannelOf(SourceOption::kCh1), ChannelIndex::kCh1);
    EXPECT_EQ(ChannelOf(SourceOption::kCh2), ChannelIndex::kCh2);
    EXPECT_EQ(ChannelOf(SourceOption::kMath), ChannelIndex::kMath);
    EXPECT_EQ(SourceOf(ChannelIndex::kMath), SourceNumber::kMath);
    EXPECT_EQ(static_cast<int>(SourceNumber::kMath), 3);
    EXPECT_FALSE(SourceOf(ChannelIndex::kSpare));
    EXPECT_FALSE(SourceOf(static_cast<ChannelIndex>(4)));
}

// Other code uses an item's id directly as its table index, so a row out of order would give items
// the wrong names.
TEST(MeasureVocabularyTest, TablesAreInIdOrderAndTheListsSplitTheItems)
{
    for (size_t id = 0; id < MeasureItemTable.size(); ++id)
        EXPECT_EQ(MeasureItemTable[id].id, id);
    EXPECT_EQ(std::string(MeasureItemTable[item::kPkPk].name), "Pk-Pk");
    EXPECT_EQ(std::string(MeasureItemTable[item::kPulse].name), "Pulse");
    EXPECT_EQ(std::string(MeasureStatTable[5].name), "NUM");
    // A count of 0 would mean an item missing from both lists, 2 an item listed twice or in both.
    std::array<int, item::kCount> seen{};
    for (const uint16_t id : SingleSourceItems)
        ++seen[id];
    for (const uint16_t id : TwoSourceItems)
        ++seen[id];
    for (const int count : seen)
        EXPECT_EQ(count, 1);
}

}  // namespace
