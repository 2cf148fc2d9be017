/*
 * Feeds byte segments to the framer and checks which lines, blocks and setup blocks come out, and
 * which refusals are printed. Segments stand for separate reads from a stream, so a message may be
 * split anywhere or share a segment with others. FeedSegments collects the frames and the console
 * text, and the tests compare both.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/scpi/scpi_stream_framer.h"

namespace {

using Kind = ScpiMessageKind;

struct Frame {
    Kind kind;
    std::string bytes;
    bool operator==(const Frame&) const = default;
};

// googletest finds this by its name and argument type and uses it in failure messages. It shows 40
// bytes at most, since some frames here hold over 130000.
void PrintTo(const Frame& frame, std::ostream* out)
{
    *out << (frame.kind == Kind::Line ? "Line" : frame.kind == Kind::Block ? "Block" : "Setup") << "(" << frame.bytes.size()
         << " bytes: " << testing::PrintToString(frame.bytes.substr(0, 40)) << ")";
}

struct Fed {
    std::vector<Frame> frames;
    std::string console;
};

Fed FeedSegments(const std::vector<std::string>& segments)
{
    // One framer takes all the segments, so what it holds back from one is still there for the
    // next.
    ScpiStreamFramer framer;
    Fed fed;
    testing::internal::CaptureStdout();
    for (const std::string& segment : segments) {
        framer.Feed({reinterpret_cast<const uint8_t*>(segment.data()), segment.size()},
                    [&fed](Kind kind, std::span<const uint8_t> bytes) {
                        // The bytes are copied because a span only refers to them and the frames
                        // are compared after feeding has ended.
                        fed.frames.push_back({kind, std::string(bytes.begin(), bytes.end())});
                    });
    }
    fed.console = testing::internal::GetCapturedStdout();
    return fed;
}

TEST(ScpiStreamFramer, SplitsTheStreamIntoMessages)
{
    // 0x20000 is 131072, one byte more than the longest line. It is sent twice without a line feed
    // between, so the framer has to keep dropping across segments.
    const std::string oversize(0x20000, 'A');
    struct Case {
        const char* name;
        std::vector<std::string> segments;
        std::vector<Frame> expected;
        const char* console;  // a refusal the console must show; empty: none
    };
    // "#15hello" is a block: one length digit, length 5, five data bytes. Its line end joins the
    // frame if it is already there. An announcement such as SYST:SET with CR LF is held back until
    // the next bytes decide: a valid block comes out as Setup and the announcement is swallowed,
    // anything else lets it out as a plain Line first. A bad block header drops everything through
    // the next line feed, and framing goes on after it.
    const Case cases[] = {
        {"split line", {"*ID", "N?", "\n"}, {{Kind::Line, "*IDN?\n"}}, ""},
        {"bytes after the LF wait for their line",
         {"*IDN?\nCHAN", "1:POS 2\r\n"},
         {{Kind::Line, "*IDN?\n"}, {Kind::Line, "CHAN1:POS 2\r\n"}},
         ""},
        {"bytes after the LF without their end", {"*IDN?\nCHAN1"}, {{Kind::Line, "*IDN?\n"}}, ""},
        {"pipelined lines",
         {"*OPC?\n*OPC?\r\nRUN\n"},
         {{Kind::Line, "*OPC?\n"}, {Kind::Line, "*OPC?\r\n"}, {Kind::Line, "RUN\n"}},
         ""},
        {"block with its LF", {"#15hello\n"}, {{Kind::Block, "#15hello\n"}}, ""},
        {"block with its CR LF, then a line",
         {"#13abc\r\nRUN\n"},
         {{Kind::Block, "#13abc\r\n"}, {Kind::Line, "RUN\n"}},
         ""},
        {"block data may hold line feeds", {"#15a\nb\nc\n"}, {{Kind::Block, "#15a\nb\nc\n"}}, ""},
        {"terminator is not waited for", {"#15hello"}, {{Kind::Block, "#15hello"}}, ""},
        {"'#' inside a line is text", {"ABC#15\n"}, {{Kind::Line, "ABC#15\n"}}, ""},
        {"announcement and block in one segment", {"SYST:SET\r\n#15hello\n"}, {{Kind::Setup, "#15hello\n"}}, ""},
        {"announcement and block in three segments",
         {"SYSTem:SETup\r\n", "#15he", "llo\n"},
         {{Kind::Setup, "#15hello\n"}},
         ""},
        {"announcement and block split inside the header",
         {"CONFIG\r", "\n#", "1", "5hello\nRUN\n"},
         {{Kind::Setup, "#15hello\n"}, {Kind::Line, "RUN\n"}},
         ""},
        {"announcement and a line",
         {"SYST:SET\r\n", "RUN\n"},
         {{Kind::Line, "SYST:SET\r\n"}, {Kind::Line, "RUN\n"}},
         ""},
        {"announcement waits for the next bytes", {"SYST:SET\r\n"}, {}, ""},
        {"announcement needs CR LF", {"SYST:SET\n#15hello\n"}, {{Kind::Line, "SYST:SET\n"}, {Kind::Block, "#15hello\n"}}, ""},
        {"oversize line is dropped through its LF",
         {oversize, oversize + "\n*IDN?\n"},
         {{Kind::Line, "*IDN?\n"}},
         "line longer than 131071 bytes"},
        {"digit count 0", {"#0\n*IDN?\n"}, {{Kind::Line, "*IDN?\n"}}, "length digit count is not 1..9"},
        {"digit count not a digit", {"#A12\n*IDN?\n"}, {{Kind::Line, "*IDN?\n"}}, "length digit count is not 1..9"},
        {"length digits not digits", {"#3x12abc\n*IDN?\n"}, {{Kind::Line, "*IDN?\n"}}, "length is not decimal digits"},
        {"length over the limit", {"#9999999999\n*IDN?\n"}, {{Kind::Line, "*IDN?\n"}}, "longer than 131072 bytes"},
        {"bad header after an announcement",
         {"SYST:SET\r\n#0abc\nRUN\n"},
         {{Kind::Line, "SYST:SET\r\n"}, {Kind::Line, "RUN\n"}},
         "length digit count is not 1..9"},
    };
    for (const Case& c : cases) {
        const Fed fed = FeedSegments(c.segments);
        EXPECT_EQ(fed.frames, c.expected) << c.name;
        // A refusal is looked for as part of the output, while a case without one demands that
        // nothing at all was printed.
        if (*c.console)
            EXPECT_NE(fed.console.find(c.console), std::string::npos) << c.name << ": " << fed.console;
        else
            EXPECT_EQ(fed.console, "") << c.name;
    }
}

TEST(ScpiStreamFramer, LongestBlockAndLineArePassedWhole)
{
    const std::string data(0x20000, 'd');
    // Both messages sit exactly on their limits: 131072 data bytes for the block, and 0x1FFFE
    // characters plus the line feed, 131071 bytes, for the line. The block is cut after 1000
    // bytes, so it also has to be put together from two segments.
    const std::string block = "#6131072" + data + "\n";
    const std::string line = std::string(0x1FFFE, 'L') + "\n";
    const Fed fed = FeedSegments({block.substr(0, 1000), block.substr(1000), line});
    const std::vector<Frame> expected = {{Kind::Block, block}, {Kind::Line, line}};
    EXPECT_EQ(fed.frames, expected);
    EXPECT_EQ(fed.console, "");
}

}  // namespace
