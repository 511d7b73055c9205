#pragma once
// Conversions that never leave the 32-bit range (double -> int is undefined outside it).
#include <cmath>
#include <cstdint>
#include <limits>

namespace SDK {

// Truncates toward zero and saturates to the int range; NaN becomes 0.
inline int saturatingTruncate(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// Rounds to nearest (halves away from zero) and saturates like saturatingTruncate.
inline int saturatingRound(double value)
{
    return saturatingTruncate(std::round(value));
}

inline int saturate(std::int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace SDK
