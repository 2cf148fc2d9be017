// The page's own reader of its menu file's texts: markers in order, bounded, and what a
// missing marker leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/page/measure_texts.h"

namespace {

// Builds menu text files in memory as UTF-16 and checks what the page's reader takes from them.
// One helper writes the text with its markers in the expected order, and the other turns it into
// little-endian bytes behind a byte order mark. The tests read the complete text, a text cut off
// at a marker, and files with an unusable size or path.
std::vector<uint8_t> Utf16File(const std::u16string& text)
{
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    bytes.reserve(2 + 2 * text.size());
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

std::u16string WholeTail()
{
    std::u16string text = u"MEASURE-1\r\nMaster\r\n";
    // The letter repeats after 26 items, so item 35 gets 35 - 26 = 9, the letter J expected below.
    for (int id = 0; id < item::kCount; ++id) {
        text.append(u"*Name");
        text.push_back(static_cast<char16_t>(u'A' + id % 26));
        text.append(u"\r\n%Description\r\n");
    }
    for (const char16_t* stat : {u"CUR", u"AVG", u"MIN", u"MAX", u"DEV", u"NUM"}) {
        text.push_back(u'&');
        text.append(stat);
        text.append(u"\r\n");
    }
    // These use the same marker as the item names, so only their place after the statistics names
    // tells them apart.
    for (int extra = 0; extra < 7; ++extra) {
        text.append(u"*Extra");
        text.push_back(static_cast<char16_t>(u'0' + extra));
        text.append(u"\r\n");
    }
    return text;
}

TEST(MeasureTexts, EveryMarkerInOrder)
{
    MeasureTexts texts;
    ASSERT_EQ(ReadMeasureTexts(Utf16File(WholeTail()), texts), 0);
    EXPECT_EQ(texts.names[0], u"NameA");
    EXPECT_EQ(texts.names[35], u"NameJ");
    EXPECT_EQ(texts.descriptions[7], u"Description");
    EXPECT_EQ(texts.statNames[4], u"DEV");
    EXPECT_EQ(texts.extras[6], u"Extra6");
}

TEST(MeasureTexts, AMissingMarkerKeepsWhatWasFound)
{
    const std::u16string whole = WholeTail();
    // Cutting here keeps CUR, AVG and MIN but removes MAX and what follows. The reader reports the
    // failure, keeps the three names it found and leaves the extras untouched.
    const size_t cut = whole.find(u"&MAX");
    ASSERT_NE(cut, std::u16string::npos);
    const std::u16string text = whole.substr(0, cut);
    MeasureTexts texts;
    texts.extras[0] = u"before";
    EXPECT_EQ(ReadMeasureTexts(Utf16File(text), texts), -1);
    EXPECT_EQ(texts.statNames[2], u"MIN");
    EXPECT_EQ(texts.statNames[3], u"");
    EXPECT_EQ(texts.extras[0], u"before");
}

TEST(MeasureTexts, BadFilesAreRefused)
{
    MeasureTexts texts;
    std::vector<uint8_t> odd = Utf16File(WholeTail());
    // An extra byte makes the length odd, which cannot be a whole number of UTF-16 units.
    odd.push_back(0x41);
    EXPECT_EQ(ReadMeasureTexts(odd, texts), -1);
    EXPECT_EQ(ReadMeasureTexts({}, texts), -1);
    // Two bytes over the limit keep the length even, so the odd-length rule is not what refuses
    // it.
    EXPECT_EQ(ReadMeasureTexts(std::vector<uint8_t>(kMostMeasureTextFileBytes + 2, 0x2A), texts), -1);
    EXPECT_EQ(LoadMeasureTexts("/nonexistent/MeasureEnglish.txt", texts), -1);
}

}  // namespace
