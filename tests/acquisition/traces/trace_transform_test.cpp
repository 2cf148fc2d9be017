/*
 * Checks how a stored sample code becomes a screen code. InvertMappingOf turns the invert word
 * into a sign and a base, so that a code maps to sign x code + base; VerticalTransform is built
 * from a VerticalView and then called per code, combining that mapping with the change of scale
 * and of position since the acquisition. The expected values are worked out around 127, the centre
 * of the code range used here.
 */
#include "acquisition/traces/trace_transform.h"

#include <gtest/gtest.h>

namespace {

// These are indices into the volts-per-division scale, not voltages; the tests pass them as the
// acquired and the current scale.
constexpr int kOneVolt = 12;
constexpr int kTwoVolts = 13;
constexpr int kHalfMillivolt = 2;

TEST(InvertMapping, FollowsTheSixCasesOfTheInvertWord)
{
    struct Case {
        uint16_t word;
        int sign;
        int base;
    };
    constexpr int acqPosition = 100;
    // With a position of 100, the third row's base is 200 - 255 = -55 and the fourth's is 200. The
    // last two rows belong to one case, the fallback for words not matched otherwise.
    const Case cases[] = {
        {0x0000, 1, 0},                      // never inverted
        {0x0101, -1, 255},                   // inverted while running
        {0x0300, 1, 2 * acqPosition - 255},  // inverted while running, switched back while stopped
        {0x0201, -1, 2 * acqPosition},       // inverted while stopped
        {0x0200, 1, 0},                      // switched off while stopped
        {0x0001, -1, 0},                     // any other word
        {0x0400, -1, 0},
    };
    for (const Case& c : cases) {
        const InvertMapping m = InvertMappingOf(c.word, acqPosition);
        EXPECT_EQ(m.sign, c.sign) << std::hex << c.word;
        EXPECT_EQ(m.base, c.base) << std::hex << c.word;
    }
}

TEST(VerticalTransform, RescalesAroundTheAcquiredPositionTruncatingTowardZero)
{
    const VerticalTransform y(VerticalView{.acqIndex = kOneVolt, .index = kTwoVolts, .acqPosition = 127, .position = 127});
    // Going from 1 V to 2 V a division halves the distance from the position: 127 + 50 / 2 = 152.
    // Code 78 tells truncation from flooring: -49 / 2 is -24.5, cut to -24, which gives 103 where
    // flooring would give 102.
    EXPECT_EQ(y(177), 152);
    EXPECT_EQ(y(77), 102);
    EXPECT_EQ(y(78), 103);
}

TEST(VerticalTransform, MovesToTheCurrentPositionOnlyWhenHalted)
{
    VerticalView view{.acqPosition = 100, .position = 150};
    // While running, the new position of 150 is ignored. Once halted, the distance of 20 from the
    // acquired position is carried over to it: 150 + 20 = 170.
    EXPECT_EQ(VerticalTransform(view)(120), 120);
    view.halted = true;
    EXPECT_EQ(VerticalTransform(view)(120), 170);
}

TEST(VerticalTransform, MirrorsAFrameInvertedWhileStopped)
{
    const VerticalTransform y(VerticalView{.acqPosition = 110, .position = 110, .invertWord = 0x0201});
    // The mirror axis is the acquired position: -130 + 2 x 110 = 90, and 110 maps to itself. With
    // invertApplies off, the same word has no effect.
    EXPECT_EQ(y(110), 110);
    EXPECT_EQ(y(130), 90);
    const VerticalTransform plain(VerticalView{.acqPosition = 110, .position = 110, .invertWord = 0x0201,
                                               .invertApplies = false});
    EXPECT_EQ(plain(130), 130);
}

// The doubled 500 uV/div frame is centred on screen: the offset counts the position's
// distance from the centre twice.
TEST(VerticalTransform, AddsThePositionOffsetAgainAtTheDoubledScale)
{
    struct Case {
        bool halted;
        int acqPosition;
        int position;
        int code;
        int expected;
    };
    // Halted, code 137 is 10 above the acquired position, and 177 lies 50 above the centre: 127 +
    // 10 + 2 x 50 = 237. While running, the acquired position counts instead, so 137 at position
    // 137 gives 127 + 0 + 2 x 10 = 147, and the 177 plays no part.
    const Case cases[] = {
        {true, 127, 177, 127, 227},
        {true, 127, 177, 137, 237},
        {false, 137, 177, 137, 147},
        {false, 117, 177, 127, 117},
    };
    for (const Case& c : cases) {
        const VerticalTransform y(VerticalView{.acqIndex = kHalfMillivolt, .index = kHalfMillivolt,
                                               .acqPosition = c.acqPosition, .position = c.position,
                                               .halted = c.halted});
        EXPECT_EQ(y(c.code), c.expected) << c.acqPosition << " " << c.position << " " << c.code;
    }
}

TEST(VerticalTransform, TakesTheVernierScaleOverTheProbeRatio)
{
    struct Case {
        float fine;
        float ratio;
        int expected;
    };
    // The fine value is divided by the probe ratio before it is compared with the nominal 1 V, so
    // 5.0 at ratio 10 acts like 0.5. Code 137 is 10 above the position: doubled it gives 147,
    // halved 132.
    const Case cases[] = {
        {0.5f, 1.0f, 147},  // 1 V/div nominal shown at 0.5 V/div doubles the distance
        {5.0f, 10.0f, 147},
        {2.0f, 1.0f, 132},
        {0.0f, 1.0f, 137},  // a zero fine value leaves the scale alone
    };
    for (const Case& c : cases) {
        const VerticalTransform y(VerticalView{.acqIndex = kOneVolt, .index = kOneVolt, .acqPosition = 127,
                                               .position = 127, .vernier = true, .fineScale = c.fine,
                                               .probeRatio = c.ratio});
        EXPECT_EQ(y(137), c.expected) << c.fine << " " << c.ratio;
    }
}

}  // namespace
