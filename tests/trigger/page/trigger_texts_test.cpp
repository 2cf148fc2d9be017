// The two texts behind the Trigger page's menu entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trigger/page/trigger_page.h"

namespace {

// Builds UTF-16 text files in memory and checks how two texts are picked out of them. Utf16File
// turns a string into bytes, low byte first, with or without the leading mark FF FE, and
// ParseTriggerExtraTexts must find the title after the first asterisk and the message after the
// second.
std::vector<uint8_t> Utf16File(std::u16string_view text, bool bom)
{
    std::vector<uint8_t> bytes;
    if (bom) {
        bytes.push_back(0xFF);
        bytes.push_back(0xFE);
    }
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

TEST(TriggerTexts, TheTitleAndMessageFollowTheTwoMarks)
{
    struct Case {
        std::u16string file;
        bool bom;
        bool found;
        std::u16string title;
        std::u16string message;
    };
    // Line ends do not belong to a text, and an empty message still counts as found because its
    // mark is there. With a single mark the result is not found.
    const Case cases[] = {
        {u"#Edge\r\n$Type\r\n@0\r\n*File exists\r\n*Overwrite it?\r\n", true, true, u"File exists", u"Overwrite it?"},
        {u"*A*", false, true, u"A", u""},
        {u"#Edge\r\n*Only one\r\n", true, false, u"", u""},
        {u"", false, false, u"", u""},
    };
    for (const Case& c : cases) {
        TriggerExtraTexts texts;
        EXPECT_EQ(ParseTriggerExtraTexts(Utf16File(c.file, c.bom), texts), c.found);
        // The texts are compared only after a successful parse, so their content after a failed
        // one is left open.
        if (c.found) {
            EXPECT_EQ(texts.title, c.title);
            EXPECT_EQ(texts.message, c.message);
        }
    }
    // An odd trailing byte is no character.
    std::vector<uint8_t> odd = Utf16File(u"*T*M", false);
    // 0x2A would be the low byte of another asterisk; half a character must neither end nor extend
    // the message.
    odd.push_back(0x2A);
    TriggerExtraTexts texts;
    EXPECT_TRUE(ParseTriggerExtraTexts(odd, texts));
    EXPECT_EQ(texts.message, u"M");
}

}  // namespace
