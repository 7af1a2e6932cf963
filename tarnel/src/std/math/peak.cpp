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

// Contiguous samples in eight lanes, each keeping the largest magnitude of its own frames, then the largest
// of the lanes and the frames left over. Every level compared is +0.0 or a magnitude that is not NaN, so the
// largest is the same value, bit for bit, whichever order the comparisons run in; eight lanes run side by
// side (and vectorise) where one running level waits on each comparison before the next.
template <class T> T largest_magnitude_in_lanes(const T* samples, std::size_t frames) noexcept
{
    T lanes[8] = {};
    std::size_t f = 0;
    for (; f + 8 <= frames; f += 8)
        for (std::size_t k = 0; k < 8; ++k)
        {
            T magnitude = math::abs(samples[f + k]);
            lanes[k] = magnitude > lanes[k] ? magnitude : lanes[k];
        }
    T level = largest_magnitude_of(samples + f, 1, frames - f);
    for (T lane : lanes)
        level = lane > level ? lane : level;
    return level;
}

// A mono stream or a uniform channel is contiguous: the stride is then a constant the compiler can see.
template <class T> T largest_magnitude(const run::io::ChannelRef<T>& samples, std::size_t frames) noexcept
{
    if (samples.stride() == 1)
        return largest_magnitude_in_lanes(samples.data(), frames);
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
