// The reload's coefficient check and the ratios it derives from the raw codes of two bands of
// volts/div rows. All arithmetic is single precision, as the ratios have always been computed.

#include <cmath>

#include "core/store/cali_data.h"

namespace {

struct RowBand {
    size_t first;
    size_t reference;
    size_t last;
};
constexpr RowBand kBands[] = {{3, 8, 16}, {25, 30, 38}};

// Raw i16 codes of a row.
namespace raw {
constexpr size_t k92 = 92, k94 = 94, k96 = 96, k98 = 98, k100 = 100, k102 = 102;
constexpr size_t k180 = 180, k184 = 184, k188 = 188, k200 = 200, k288 = 288;
}  // namespace raw

// Derived fields of a row.
namespace derived {
constexpr size_t kGainUp = cali_row::kGainUp;      // f32
constexpr size_t kGainDown = cali_row::kGainDown;  // f32
constexpr size_t kTrigDcUp = 220;                  // f32
constexpr size_t kTrigDcDown = 224;                // f32
constexpr size_t kTrigDcSlope = 228;               // f32
constexpr size_t kTrigAcCode = 268;                // u16
constexpr size_t kTrigAcSlope = 316;               // f32
constexpr size_t kExtDcCode = 356;                 // u16, CH1 only
constexpr size_t kExtAcCode = 444;                 // u16, CH1 only
constexpr size_t kExtRatios[] = {396, 400, 484, 488};  // f32, CH1 only
}  // namespace derived

constexpr float kCodesPerStep = 75.0f;
constexpr float kExtRatio = 3.0f;

// Equal codes (a zero row, a short file) would divide by zero; the ratio then stays 0 so
// that no inf or NaN reaches a DAC code.
float Ratio(float numerator, float denominator)
{
    return denominator == 0.0f ? 0.0f : numerator / denominator;
}

bool CoefficientNeedsRepair(float a, bool forceRepair)
{
    return forceRepair || a == 0.0f || std::fabs(a) > 1.0f;
}

void DeriveBand(CaliData& cali, size_t ch, const RowBand& band)
{
    const auto code = [&](size_t row, size_t offset) { return static_cast<float>(cali.I16(ch, row, offset)); };
    const size_t r = band.reference;
    const size_t l = band.last;
    const float dcUp = std::fabs(code(r, raw::k184) - code(r, raw::k180)) / kCodesPerStep;
    const float dcDown = std::fabs(code(r, raw::k180) - code(r, raw::k188)) / kCodesPerStep;
    const float dcSlope = (code(l, raw::k200) - code(l, raw::k180)) / kCodesPerStep;
    const uint16_t acCode = cali.U16(ch, l, derived::kTrigAcCode);
    const float acSlope = (code(l, raw::k288) - static_cast<float>(acCode)) / kCodesPerStep;
    const uint16_t extDc = cali.U16(ch, l, derived::kExtDcCode);
    const uint16_t extAc = cali.U16(ch, l, derived::kExtAcCode);

    for (size_t row = band.last + 1; row-- > band.first;) {
        const float c92 = code(row, raw::k92);
        const float c94 = code(row, raw::k94);
        cali.SetF32(ch, row, derived::kGainUp, Ratio(std::fabs(code(row, raw::k96) - c92), code(row, raw::k98) - c94));
        cali.SetF32(ch, row, derived::kGainDown, Ratio(std::fabs(c92 - code(row, raw::k100)), c94 - code(row, raw::k102)));
        cali.SetF32(ch, row, derived::kTrigDcSlope, dcSlope);
        cali.SetF32(ch, row, derived::kTrigAcSlope, acSlope);
        cali.SetU16(ch, row, derived::kTrigAcCode, acCode);
        cali.SetF32(ch, row, derived::kTrigDcUp, dcUp);
        cali.SetF32(ch, row, derived::kTrigDcDown, dcDown);
        if (ch == 0) {
            cali.SetU16(ch, row, derived::kExtDcCode, extDc);
            cali.SetU16(ch, row, derived::kExtAcCode, extAc);
            for (size_t offset : derived::kExtRatios)
                cali.SetF32(ch, row, offset, kExtRatio);
        }
    }
}

}  // namespace

bool CheckAndDeriveCaliData(CaliData& cali, bool forceRepair)
{
    bool repaired = false;
    for (size_t ch = 0; ch < kCaliChannels; ++ch) {
        if (CoefficientNeedsRepair(cali.CoefficientA(ch), forceRepair)) {
            cali.SetCoefficients(ch, kCaliRepairCoefficientA, kCaliRepairCoefficientB);
            repaired = true;
        }
        for (const RowBand& band : kBands)
            DeriveBand(cali, ch, band);
    }
    return repaired;
}
