/*
 * Checks the repair of the coefficients and the derivation of row fields in a calibration block
 * held in memory. The tests plant 16-bit codes at byte offsets of a row, run the derivation once
 * and read the results back as floats. Fields are derived only in two bands of rows per channel,
 * some from codes of the row itself and others from the reference row and last row of the band.
 * The return value tells whether a coefficient pair was replaced.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/store/cali_data.h"
#include "platform/le_bytes.h"

namespace {

// The number in each member name is the byte offset of that code in its row.
struct OffsetCodes {
    int16_t c92, c94, c96, c98, c100, c102;
};

void PutCodes(CaliData& cali, size_t ch, size_t row, const OffsetCodes& codes)
{
    // The order must follow the offsets, because the loop places entry i at 92 + 2 * i.
    const int16_t values[] = {codes.c92, codes.c94, codes.c96, codes.c98, codes.c100, codes.c102};
    for (size_t i = 0; i < 6; ++i)
        cali.SetU16(ch, row, 92 + 2 * i, static_cast<uint16_t>(values[i]));
}

float F32(const CaliData& cali, size_t ch, size_t row, size_t offset)
{
    return LoadLe<float>(cali.Bytes(), CaliRowOffset(ch, row) + offset);
}

// A block with every byte set from a counter, and valid coefficients.
std::unique_ptr<CaliData> PatternedBlock()
{
    auto cali = std::make_unique<CaliData>();
    uint32_t state = 12345;
    for (uint8_t& byte : cali->Bytes()) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the pattern is the same on every
        // run.
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 23, since the lowest bits of such a generator repeat after a few steps.
        byte = static_cast<uint8_t>(state >> 16);
    }
    cali->SetCoefficients(0, 0.3f, -0.001f);
    cali->SetCoefficients(1, 0.4f, -0.002f);
    return cali;
}

// Both bands have 14 rows, and the second is the first moved up by 22.
bool InBand(size_t row)
{
    return (row >= 3 && row <= 16) || (row >= 25 && row <= 38);
}

}  // namespace

TEST(CaliDataDerive, GainRatiosOfARowAreExactSinglePrecision)
{
    auto cali = std::make_unique<CaliData>();
    cali->SetCoefficients(0, 0.3f, 0.0f);
    cali->SetCoefficients(1, 0.3f, 0.0f);
    // On both sides of the first pair the codes differ by 800 and 100: 2848 - 2048 over 227 - 127,
    // and 2048 - 1248 over 127 - 27. Each ratio is 8.
    PutCodes(*cali, 1, 10, {2048, 127, 2848, 227, 1248, 27});
    EXPECT_FALSE(CheckAndDeriveCaliData(*cali, false));
    // Comparing the bits allows no rounding error at all, not even in the last place.
    EXPECT_EQ(std::bit_cast<uint32_t>(F32(*cali, 1, 10, 132)), std::bit_cast<uint32_t>(8.0f));
    EXPECT_EQ(std::bit_cast<uint32_t>(F32(*cali, 1, 10, 136)), std::bit_cast<uint32_t>(8.0f));
}

TEST(CaliDataDerive, EqualCodesGiveZeroNotInfinity)
{
    auto cali = std::make_unique<CaliData>();
    // The codes of a new block are equal, so their differences are 0 and must not end up as
    // divisors. Its coefficients fail the check as well, hence the true result.
    EXPECT_TRUE(CheckAndDeriveCaliData(*cali, false));
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t row = 0; row < kCaliRowsPerChannel; ++row)
            for (size_t offset : {132u, 136u, 220u, 224u, 228u, 316u}) {
                const float value = F32(*cali, ch, row, offset);
                ASSERT_TRUE(std::isfinite(value)) << ch << " " << row << " " << offset;
            }
}

TEST(CaliDataDerive, BandFieldsComeFromReferenceAndLastRow)
{
    auto cali = std::make_unique<CaliData>();
    cali->SetCoefficients(0, 0.3f, 0.0f);
    cali->SetCoefficients(1, 0.3f, 0.0f);
    // Both channels get the same codes, so any difference in the results comes from how the
    // channels are treated.
    for (size_t ch = 0; ch < 2; ++ch) {
        // Band 2: reference row 30, last row 38.
        cali->SetU16(ch, 30, 180, 1000);
        cali->SetU16(ch, 30, 184, 1150);
        cali->SetU16(ch, 30, 188, 925);
        cali->SetU16(ch, 38, 180, 500);
        cali->SetU16(ch, 38, 200, 350);
        // Taken as signed this would be -32694. Unsigned, it lies 75 above the 32767 stored at
        // 288.
        cali->SetU16(ch, 38, 268, 32842);  // read unsigned
        cali->SetU16(ch, 38, 288, 32767);
        cali->SetU16(ch, 38, 356, 777);
        cali->SetU16(ch, 38, 444, 888);
    }
    CheckAndDeriveCaliData(*cali, false);
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t row = 25; row <= 38; ++row) {
            SCOPED_TRACE(testing::Message() << "ch " << ch << " row " << row);
            EXPECT_EQ(F32(*cali, ch, row, 220), 2.0f);
            EXPECT_EQ(F32(*cali, ch, row, 224), 1.0f);
            EXPECT_EQ(F32(*cali, ch, row, 228), -2.0f);
            EXPECT_EQ(F32(*cali, ch, row, 316), -1.0f);
            EXPECT_EQ(cali->U16(ch, row, 268), 32842);
            const bool ch1 = ch == 0;
            // Channel index 0 copies the code of the last row to the whole band, while in channel
            // index 1 only row 38 holds it, where it was planted.
            EXPECT_EQ(cali->U16(ch, row, 356), ch1 ? 777 : (row == 38 ? 777 : 0));
            EXPECT_EQ(cali->U16(ch, row, 444), ch1 ? 888 : (row == 38 ? 888 : 0));
            for (size_t offset : {396u, 400u, 484u, 488u})
                EXPECT_EQ(F32(*cali, ch, row, offset), ch1 ? 3.0f : 0.0f);
        }
}

// The block starts from a pattern and not from zeros, so a field that is wrongly cleared outside
// the bands can show up too.
TEST(CaliDataDerive, RowsOutsideTheBandsAreUntouched)
{
    auto cali = PatternedBlock();
    const std::vector<uint8_t> before(cali->Bytes().begin(), cali->Bytes().end());
    EXPECT_FALSE(CheckAndDeriveCaliData(*cali, false));
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t row = 0; row < kCaliRowsPerChannel; ++row) {
            if (InBand(row))
                continue;
            const size_t start = CaliRowOffset(ch, row);
            for (size_t i = start; i < start + kCaliRowBytes; ++i)
                ASSERT_EQ(cali->Bytes()[i], before[i]) << "ch " << ch << " row " << row << " byte " << i - start;
        }
}

TEST(CaliDataDerive, CoefficientCheck)
{
    struct Case {
        float a1, a2;
        bool force;
        bool repaired1, repaired2;
    };
    // The first coefficient must not be 0 and its size must not exceed 1: -1.01 is replaced, while
    // -1 and 1 stay. Each channel is judged on its own, and force replaces both.
    const Case cases[] = {
        {0.3f, 1.5f, false, false, true},  {0.0f, 0.4f, false, true, false}, {-1.01f, -1.0f, false, true, false},
        {1.0f, -0.2f, false, false, false}, {0.3f, 0.4f, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a1 << " " << c.a2 << " " << c.force);
        auto cali = std::make_unique<CaliData>();
        cali->SetCoefficients(0, c.a1, 0.25f);
        cali->SetCoefficients(1, c.a2, 0.5f);
        EXPECT_EQ(CheckAndDeriveCaliData(*cali, c.force), c.repaired1 || c.repaired2);
        EXPECT_EQ(cali->CoefficientA(0), c.repaired1 ? 0.365904f : c.a1);
        // The second coefficient is replaced together with the first. The two channels start with
        // different values, so a mix-up between them would show.
        EXPECT_EQ(cali->CoefficientB(0), c.repaired1 ? -0.0005f : 0.25f);
        EXPECT_EQ(cali->CoefficientA(1), c.repaired2 ? 0.365904f : c.a2);
        EXPECT_EQ(cali->CoefficientB(1), c.repaired2 ? -0.0005f : 0.5f);
    }
}
