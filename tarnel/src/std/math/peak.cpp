// The Peak level kernels: per channel, the largest magnitude among input 0's frames, NaN samples skipped.
// Audio thread: peak_kernel_f32 and peak_kernel_f64.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/math/channel_levels.h"
#include "tarnel/src/std/math/numeric.h"

namespace tarnel::standard
{

namespace
{

// Starting from +0.0, a NaN magnitude never compares greater, so the level is never NaN nor −0.0.
template <class T> T largest_magnitude_of(const T* samples, std::size_t stride, std::size_t frames) noexcept
{
    T level = T(0);
    for (std::size_t f = 0; f < frames; ++f)
    {
        T magnitude = math::abs(samples[f * stride]);
        level = magnitude > level ? magnitude : level;
    }
    return level;
}

// A mono stream or a uniform channel is contiguous: the stride is then a constant the compiler can see.
template <class T> T largest_magnitude(const run::io::ChannelRef<T>& samples, std::size_t frames) noexcept
{
    if (samples.stride() == 1)
        return largest_magnitude_of(samples.data(), 1, frames);
    return largest_magnitude_of(samples.data(), samples.stride(), frames);
}

} // namespace

void peak_kernel_f32(run::ProcessorCtx& ctx) noexcept
{
    math::write_channel_levels<float>(ctx, largest_magnitude<float>);
}

void peak_kernel_f64(run::ProcessorCtx& ctx) noexcept
{
    math::write_channel_levels<double>(ctx, largest_magnitude<double>);
}

} // namespace tarnel::standard
