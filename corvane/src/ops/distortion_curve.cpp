// The curves dispatched per call, for callers outside the per-run loops. Any thread.

#include "corvane/src/ops/distortion_curve.h"

namespace corvane::ops
{

double shape(DistortionCurve curve, double x) noexcept
{
    return with_curve(curve, [x](auto c) { return decltype(c)::f(x); });
}

double antiderivative(DistortionCurve curve, double x) noexcept
{
    return with_curve(curve, [x](auto c) { return decltype(c)::antiderivative(x); });
}

} // namespace corvane::ops
