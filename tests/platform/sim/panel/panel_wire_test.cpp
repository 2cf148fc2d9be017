/*
 * Tests the two splitters that cut the panel's byte streams into units: four-byte LED frames that
 * start with 0x5A, and text lines. Both keep an unfinished unit between Feed calls and hand each
 * finished one to a callback.
 */
#include "platform/sim/panel/panel_wire.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The span does not own the bytes. A temporary string passed here lives until the end of the full
// statement, which is long enough for the Feed call around it.
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(LedFrameSplitter, FindsFramesAfterStrayBytesAndAcrossReads)
{
    struct Case {
        const char* what;
        std::vector<std::string> reads;
        std::vector<std::string> frames;
    };
    // The explicit lengths are needed because the frames contain zero bytes, at which a plain
    // literal would end.
    const Case cases[] = {
        {"one frame", {std::string("\x5A\x0A\x06\x00", 4)}, {"5A 0A 06 00\tRUN AUTO CH2 CH1"}},
        {"split over reads", {std::string("\x5A\x0A", 2), std::string("\x06", 1), std::string("\x00", 1)},
         {"5A 0A 06 00\tRUN AUTO CH2 CH1"}},
        {"stray bytes first", {std::string("\x01\x00\xFF\x5A\x04\x00\x00", 7)}, {"5A 04 00 00\tSTOP"}},
        {"0x5A inside a frame is data", {std::string("\x5A\x5A\x5A\x00\x5A\x00\x00\x00", 8)},
         {"5A 5A 5A 00\tRUN AUTO NORMAL KNOB CH2 DECODE CURSOR NAV_RIGHT", "5A 00 00 00\t"}},
        {"stray byte between frames", {std::string("\x5A\x01\x00\x00\x33\x5A\xFF\xFF\x00", 9)},
         {"5A 01 00 00\tSINGLE_RUN",
          "5A FF FF 00\tSINGLE_RUN RUN STOP AUTO NORMAL SINGLE KNOB MATH REF CH2 CH1 DECODE CURSOR NAV_LEFT "
          "NAV_RIGHT NAV_STOP"}},
        {"half a frame waits", {std::string("\x5A\x02", 2)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh splitter for each case keeps leftover bytes from joining the next one.
        LedFrameSplitter splitter;
        std::vector<std::string> frames;
        for (const auto& read : c.reads)
            splitter.Feed(Bytes(read), [&](const LedFrameBytes& frame) { frames.push_back(DescribeLedFrame(frame)); });
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(LineSplitter, CutsAtNewlinesAndAtTheLengthLimit)
{
    LineSplitter splitter;
    std::vector<std::string> lines;
    const auto sink = [&](std::string_view line) { lines.emplace_back(line); };
    splitter.Feed(Bytes("PW_ON\nPW_OF"), sink);
    splitter.Feed(Bytes("F <0>\n\n"), sink);
    EXPECT_EQ(lines, (std::vector<std::string>{"PW_ON", "PW_OFF <0>", ""}));

    lines.clear();
    // A line of 300 characters without a newline is cut at 256, and the other 44 are not reported
    // yet.
    splitter.Feed(Bytes(std::string(300, 'x')), sink);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 256u);
}

}  // namespace
