/*
 * Turns a point's x and y, and combinations of two channels' values, into pairs of strings: one to
 * show and one in exponent form for queries. ToPolar yields a radius and an optional angle of the
 * type XyAngle takes, empty case included, and RadiusUnitKind picks a unit the radius can carry
 * into XyQuantity. XyProduct and XyRatio derive a unit from the two kinds and leave the scaling to
 * CursorQuantityText. No state is kept between calls.
 */
#include "measure/cursor/cursor_xy_text.h"

#include <cmath>

#include "core/text/unit_scaling.h"
#include "framework/draw/readout_texts.h"
#include "framework/menu/sys_tools.h"
#include "measure/cursor/cursor_value_text.h"

namespace {

constexpr double kPolarPi = 3.1416;
constexpr double kAtanPi = 3.14159265358;
constexpr double kSmallestDivisor = 1e-5;
constexpr double kPlainAbove = 1e6;
constexpr double kPlainBelow = 1e-8;
constexpr int kVolts = 0;
constexpr int kAmperes = 1;
constexpr int kWatts = 2;
constexpr const char* kDegreeSign = "\xB0";

std::string Stored(double v) { return readout_text::Format("%e", v); }
// A null unit text becomes an empty string, because a std::string must not be built from a null
// pointer.
std::string PlainUnit(int kind)
{
    const char* text = SysTools::UnitText(kind, micro_mega_code::kNone);
    return text != nullptr ? text : "";
}

bool IsPair(int a, int b, int first, int second) { return (a == first && b == second) || (a == second && b == first); }

}  // namespace

PolarPoint ToPolar(double x, double y)
{
    const double r = std::sqrt(x * x + y * y);
    if (r == 0.0)
        return {0.0, std::nullopt};
    // acos alone yields 0 to 180 degrees, so the sign comes from y: (3, -4) has r = 5, acos(0.6)
    // is about 53.1, and the result is -53.1.
    const double degrees = std::acos(x / r) * 180.0 / kPolarPi;
    return {r, y < 0 ? -degrees : degrees};
}

double XyAtan2Degrees(double y, double x) { return std::atan2(y, x) * 180.0 / kAtanPi; }

int RadiusUnitKind(int xKind, int yKind) { return xKind == yKind ? xKind : kUnitKindU; }

XyValueText XyNoValue() { return {kNoCursorValue, kNoCursorValue}; }

XyValueText XyQuantity(double v, int unitKind)
{
    const CursorValueText text = CursorQuantityText(v, unitKind, 1);
    return {text.text, Stored(text.value)};
}

XyValueText XyAngle(std::optional<double> degrees)
{
    if (!degrees)
        return XyNoValue();
    return {readout_text::Format("%.1lf%s", *degrees, kDegreeSign), Stored(*degrees)};
}

XyValueText XyProduct(double v, int xKind, int yKind, bool plainOutside)
{
    // Zero also lies below the lower limit, so with `plainOutside` a V times V product of 0 reads
    // "0.0VV".
    const bool plain = plainOutside && (std::fabs(v) > kPlainAbove || std::fabs(v) < kPlainBelow);
    if (xKind == yKind) {
        const std::string doubled = PlainUnit(xKind);
        if (plain)
            return {readout_text::Format("%.1lf%s%s", v, doubled.c_str(), doubled.c_str()), Stored(v)};
        const CursorValueText text = CursorQuantityText(v, xKind, 1);
        return {text.text + doubled, Stored(text.value)};
    }
    const int kind = IsPair(xKind, yKind, kVolts, kAmperes) ? kWatts : kUnitKindU;
    if (plain)
        return {readout_text::Format("%.1lf%s", v, PlainUnit(kind).c_str()), Stored(v)};
    return XyQuantity(v, kind);
}

XyValueText XyRatio(double y, double x, int xKind, int yKind)
{
    if (std::fabs(x) < kSmallestDivisor)
        return {kNoCursorValue, "*"};
    const double v = y / x;
    if (xKind == yKind) {
        const CursorValueText text = CursorQuantityText(v, yKind, 1);
        return {text.text + "/" + PlainUnit(xKind), Stored(text.value)};
    }
    // The order of the kinds matters here: W over V gives A, but V over W falls to U.
    return XyQuantity(v, yKind == kWatts && xKind == kVolts ? kAmperes : kUnitKindU);
}
