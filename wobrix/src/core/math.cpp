// Saturating float-to-integer conversions. Pure functions, any thread.

#include "wobrix/src/core/math.h"

#include <limits>

namespace wobrix::core
{

std::int64_t saturating_to_i64(double x) noexcept
{
    if (x != x)
        return 0;
    // 2^63 is exact as a double; anything at or above it does not fit.
    if (x >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (x <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(x);
}

std::uint64_t saturating_to_u64(double x) noexcept
{
    if (!(x > 0.0))
        return 0;
    if (x >= 18446744073709551616.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

} // namespace wobrix::core
