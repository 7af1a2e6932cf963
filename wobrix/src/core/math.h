#pragma once
// Float-to-integer conversions with defined results for every input (not a number gives 0, out-of-range
// values saturate), so index and phase arithmetic on the audio thread never hits undefined behaviour.

#include <cstdint>

namespace wobrix::core
{

// Audio thread. Truncates toward zero; not a number gives 0; beyond the range gives the nearest bound.
std::int64_t saturating_to_i64(double x) noexcept;

// Audio thread. As above for the unsigned range: negative values and not a number give 0.
std::uint64_t saturating_to_u64(double x) noexcept;

} // namespace wobrix::core
