#pragma once
// The arithmetic and texts of the XY readout: the polar form of a point and the units of the
// radius, product and ratio of two channels' quantities.

#include <optional>
#include <string>

struct PolarPoint {
    double radius = 0.0;
    std::optional<double> degrees;  // none at the origin, where no angle exists
};

// The polar form with π as 3.1416; the angle is negative below the x axis.
PolarPoint ToPolar(double x, double y);
// The angle of the time kind's points.
double XyAtan2Degrees(double y, double x);

// Unit kinds (0 V, 1 A, 2 W, 3 U, 4 dB) of a radius, of x times y and of y over x.
inline constexpr int kUnitKindU = 3;
int RadiusUnitKind(int xKind, int yKind);

// A shown value and what a query reads of it ("%e" of the value in base units, "***", "*").
struct XyValueText {
    std::string shown;
    std::string stored;
};

XyValueText XyNoValue();
// "%.1lf" with the micro-to-mega prefix and unit of `unitKind`.
XyValueText XyQuantity(double v, int unitKind);
// "%.1lf" and the degree sign, not split.
XyValueText XyAngle(std::optional<double> degrees);
// x times y: equal kinds double the unit ("1.5mVV"), V with A gives W, anything else U.
// `plainOutside` writes values above 1e6 or below 1e-8 in magnitude unsplit.
XyValueText XyProduct(double v, int xKind, int yKind, bool plainOutside);
// y over x: "***" ("*" to a query) when |x| is below 1e-5; equal kinds "1.5mV/V", W over V
// gives A, anything else U.
XyValueText XyRatio(double y, double x, int xKind, int yKind);
