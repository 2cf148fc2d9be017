#include "math/fft/fft_window.h"

#include <cmath>

#include "math/fft/magnitude_ring.h"

namespace {

// The angles are the float products the instrument has always used; the windows of stored
// screens and of the peak amplitudes depend on them to the last bit.
constexpr double kTwoPi = static_cast<double>(6.2831855F);
constexpr double kFourPi = 12.566370964050293;
constexpr float kFlatTopAngles[] = {6.2831855F, 12.566371F, 18.849556F, 25.132742F};
constexpr double kFlatTopTerms[] = {0.215578995, -0.41663158, 0.277263158, -0.083578947, 0.006947368};

double Angle(double turn, int32_t n, int32_t last)
{
    // A window of one point has no span; its single coefficient is taken at angle 0.
    return last == 0 ? 0.0 : static_cast<double>(static_cast<float>(n * turn / last));
}

double FlatTop(int32_t n, int32_t last)
{
    double sum = kFlatTopTerms[0];
    for (int k = 0; k < 4; ++k) {
        const float angle =
            last == 0 ? 0.0F : static_cast<float>(n) * kFlatTopAngles[k] / static_cast<float>(last);
        sum += kFlatTopTerms[k + 1] * std::cos(static_cast<double>(angle));
    }
    return sum;
}

double Coefficient(int32_t type, int32_t n, int32_t last)
{
    switch (type) {
    case fft_window::kHamming:
        return 0.54 - 0.46 * std::cos(Angle(kTwoPi, n, last));
    case fft_window::kBlackman:
        return 0.42 - 0.5 * std::cos(Angle(kTwoPi, n, last)) + 0.08 * std::cos(Angle(kFourPi, n, last));
    case fft_window::kHann:
        return 0.5 - 0.5 * std::cos(Angle(kTwoPi, n, last));
    case fft_window::kFlatTop:
        return FlatTop(n, last);
    default:
        return 1.0;
    }
}

}  // namespace

int BuildFftWindow(std::span<float> coefficients, int32_t type, int32_t length)
{
    if (type < 0 || type > fft_window::kFlatTop || length < 1 || length > kMaxFftPoints ||
        static_cast<size_t>(length) > coefficients.size())
        return -1;
    for (int32_t n = 0; n < length; ++n)
        coefficients[static_cast<size_t>(n)] = static_cast<float>(Coefficient(type, n, length - 1));
    return 0;
}
