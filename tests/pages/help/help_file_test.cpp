// The help file reader: well-formed and malformed texts, the limits on topics, entries and
// names, and files too short or of odd size.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "pages/help/help_file.h"
#include "support/temp_dir.h"

namespace {

// Built by appending: GCC 12 warns falsely about chains of + on these strings.
std::u16string Block(std::u16string_view name, std::u16string_view body)
{
    std::u16string text = u"<";
    text.append(name).append(u" Describe Start>\r\n").append(body);
    text.append(u"<").append(name).append(u" Describe End>\r\n");
    return text;
}

std::u16string Join(std::initializer_list<std::u16string_view> parts)
{
    std::u16string text;
    for (const std::u16string_view part : parts)
        text.append(part);
    return text;
}

std::u16string Summary(std::initializer_list<std::u16string_view> names)
{
    std::u16string text = u"<Summary Start>\r\n";
    for (const std::u16string_view name : names)
        text.append(name).append(u"\r\n");
    return text.append(u"<Summary End>\r\n");
}

// A title stands between <# and #>, an entry's name follows a $ up to the end of its line, and its
// text stands between <! and !>. CH2 has a title and no entries, which is allowed.
const std::u16string kMinimal =
    Join({Summary({u"CH1", u"CH2"}),
          Block(u"CH1", u"<#About CH1#>\r\n$Coupling\r\n<!DC or AC!>\r\n$Probe\r\n<!10X!>\r\n"),
          Block(u"CH2", u"<#About CH2#>\r\n")});

TEST(HelpFileTest, AMinimalFileGivesItsTopicsEntriesAndTexts)
{
    const auto topics = ParseHelpText(kMinimal);
    ASSERT_TRUE(topics);
    ASSERT_EQ(topics->size(), 2u);
    const HelpTopic& ch1 = (*topics)[0];
    EXPECT_EQ(ch1.name, u"CH1");
    EXPECT_EQ(ch1.title, u"About CH1");
    ASSERT_EQ(ch1.entries.size(), 2u);
    EXPECT_EQ(ch1.entries[0].name, u"Coupling");
    EXPECT_EQ(ch1.entries[0].text, u"DC or AC");
    EXPECT_EQ(ch1.entries[1].name, u"Probe");
    EXPECT_EQ(ch1.entries[1].text, u"10X");
    EXPECT_EQ((*topics)[1].title, u"About CH2");
    EXPECT_TRUE((*topics)[1].entries.empty());
}

TEST(HelpFileTest, AMissingOrMisplacedMarkerRefusesTheWholeFile)
{
    struct Case {
        const char* name;
        std::u16string text;
    };
    // One bad block refuses everything, even when another topic is well formed, as CH1 is where
    // the CH2 block is missing. The searches must also stop at the topic's own end line: a title
    // after it does not count, and neither does a closing mark that first comes in the next block.
    const Case cases[] = {
        {"no summary end", Join({u"<Summary Start>\r\nCH1\r\n", Block(u"CH1", u"<#t#>\r\n")})},
        {"no summary start", Join({u"CH1\r\n<Summary End>\r\n", Block(u"CH1", u"<#t#>\r\n")})},
        {"no block of a topic", Join({Summary({u"CH1", u"CH2"}), Block(u"CH1", u"<#t#>\r\n")})},
        {"no end line", Join({Summary({u"CH1"}), u"<CH1 Describe Start>\r\n<#t#>\r\n"})},
        {"end line before the title", Join({Summary({u"CH1"}), Block(u"CH1", u""), u"<#t#>\r\n"})},
        {"title never closed", Join({Summary({u"CH1"}), Block(u"CH1", u"<#t\r\n")})},
        {"entry without its closing mark", Join({Summary({u"CH1"}), Block(u"CH1", u"<#t#>\r\n$E\r\n<!text\r\n")})},
        {"entry without its text", Join({Summary({u"CH1"}), Block(u"CH1", u"<#t#>\r\n$E\r\n")})},
        {"entry text closed only in the next block",
         Join({Summary({u"CH1", u"CH2"}), Block(u"CH1", u"<#t#>\r\n$E\r\n<!text\r\n"), Block(u"CH2", u"<#u#>\r\n!>")})},
        {"empty text", u""},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ParseHelpText(c.text)) << c.name;
}

TEST(HelpFileTest, TopicsAndEntriesStopAtFifty)
{
    std::u16string names;
    std::u16string blocks;
    std::u16string entries = u"<#t#>\r\n";
    // Ten entries more than the limit in each block: the surplus is dropped and the file still
    // loads.
    for (int n = 0; n < 60; ++n)
        entries.append(u"$E\r\n<!t!>\r\n");
    for (int n = 0; n < 60; ++n) {
        // The names have to differ, since a topic's block is found by its name. Two letters number
        // them: 0 gives TAa, 27 gives TBb and 59 gives THc.
        const std::u16string name{u'T', static_cast<char16_t>(u'A' + n % 26), static_cast<char16_t>(u'a' + n / 26)};
        names.append(name).append(u"\r\n");
        // Topics past the fiftieth need no block: they are not read.
        if (n < 50)
            blocks.append(Block(name, entries));
    }
    const auto topics = ParseHelpText(Join({u"<Summary Start>\r\n", names, u"<Summary End>\r\n", blocks}));
    // The summary lists ten topics that have no block. The text is still accepted, because the
    // limit applies before their blocks are looked for.
    ASSERT_TRUE(topics);
    ASSERT_EQ(topics->size(), kHelpMaxTopics);
    EXPECT_EQ(topics->back().entries.size(), kHelpMaxEntries);
}

TEST(HelpFileTest, ALongNameIsCutAndItsMarkersUseTheCutName)
{
    // 300 units is over the limit, so the reader keeps the first kHelpNameUnits of them.
    const std::u16string name(300, u'N');
    const std::u16string cut(kHelpNameUnits, u'N');
    // The summary and the entry line carry the whole name, the block's markers only the cut one;
    // both names must come out cut.
    const auto topics =
        ParseHelpText(Join({Summary({name}), Block(cut, Join({u"<#t#>\r\n$", name, u"\r\n<!x!>\r\n"}))}));
    ASSERT_TRUE(topics);
    EXPECT_EQ((*topics)[0].name, cut);
    EXPECT_EQ((*topics)[0].entries[0].name, cut);
    // Markers that carry the whole name are not the cut name's markers.
    EXPECT_FALSE(ParseHelpText(Join({Summary({name}), Block(name, u"<#t#>\r\n")})));
}

// Writes the text as a UTF-16 file: the mark FF FE, then each unit with its low byte first, so
// that A becomes 41 00.
std::string FileBytes(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(HelpFileTest, FilesTooShortAreRefusedAndAnOddLastByteIsDropped)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    // The cut file keeps 41 bytes: the 2 of the mark, 19 whole units and one odd byte. The odd
    // byte alone would do no harm, but the 19 units end inside the first name, CH, so the end of
    // the summary is gone.
    const Case cases[] = {
        {"empty", "", false},
        {"one byte", "\xFF", false},
        {"only the mark", "\xFF\xFE", false},
        {"odd size", FileBytes(kMinimal) + "\x41", true},
        {"well formed", FileBytes(kMinimal), true},
        {"cut in the middle", FileBytes(kMinimal).substr(0, 41), false},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.Path() / c.name).string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it is loaded.
        std::ofstream(path, std::ios::binary) << c.bytes;
        const auto book = LoadHelpFile(path.c_str());
        EXPECT_EQ(book.has_value(), c.loads) << c.name;
        if (book) {
            EXPECT_EQ(book->topics.size(), 2u) << c.name;
        }
    }
    // A file that can't be opened gives an empty result, just like one that can't be parsed.
    EXPECT_FALSE(LoadHelpFile((dir.Path() / "missing").c_str()));
}

TEST(HelpFileTest, TheBooksTextsOutliveAMove)
{
    TempDir dir;
    const std::string path = (dir.Path() / "help.txt").string();
    std::ofstream(path, std::ios::binary) << FileBytes(kMinimal);
    auto book = LoadHelpFile(path.c_str());
    ASSERT_TRUE(book);
    // The topics' titles point into the book's own text, so after a move they must point into the
    // text of the new book.
    const HelpBook moved = std::move(*book);
    EXPECT_EQ(moved.topics[0].entries[1].text, u"10X");
    // Comparing addresses, not characters, shows that the title lies inside the moved book's text
    // and not in a copy or a buffer left behind.
    EXPECT_GE(moved.topics[0].title.data(), moved.text.data());
    EXPECT_LT(moved.topics[0].title.data(), moved.text.data() + moved.text.size());
}

}  // namespace
