#pragma once
// The float literal text of Tarnel: the shortest text that reads back to the same value, positional between
// 1e-4 and 1e16 and in exponent form outside, "NaN", "inf", "-inf", and ".0" after whole numbers. Allocates
// nothing; any thread.

#include "tarnel/src/data_type/short_text.h"

namespace tarnel::data_type
{

// F32 values print from their own shortest form (0.1f prints "0.1"), never widened to double.
ShortText float_text(float value) noexcept;
ShortText float_text(double value) noexcept;

} // namespace tarnel::data_type
