// Arithmetic of the pointer gestures, safe for any int input: products and
// sums are formed in double or 64 bits and brought back into int range, so
// a wild report saturates at the screen's far edge instead of overflowing.
#ifndef SLATEWICK_MOUSEMATH_H
#define SLATEWICK_MOUSEMATH_H

#include <wx/gdicmn.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace mousemath {

// Truncation toward zero, saturated to the int range (NaN gives 0).
inline int Trunc(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

// A configured weight as float, saturated to the float range (NaN gives 0).
inline float ToFloat(double v)
{
    if (std::isnan(v))
        return 0.0f;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

inline long long Distance(int a, int b)
{
    return std::llabs(static_cast<long long>(a) - b);
}

// Exponential smoothing: trunc(w1 * new + w2 * last) per axis.
inline wxPoint Blend(int x, int y, const wxPoint& last, float w1, float w2)
{
    return wxPoint(Trunc(static_cast<double>(w1) * x + static_cast<double>(w2) * last.x),
                   Trunc(static_cast<double>(w1) * y + static_cast<double>(w2) * last.y));
}

} // namespace mousemath

#endif
