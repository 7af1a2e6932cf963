// The Rms level kernels: per channel, the root mean square of input 0's frames, in the element type's own
// precision. Audio thread: rms_kernel_f32 and rms_kernel_f64.

#include "tarnel/src/std/kernels.h"
#include "tarnel/src/std/math/channel_levels.h"
#include "tarnel/src/std/math/numeric.h"

namespace tarnel::standard
{

namespace
{

// The squares are added in frame order, one after another, so that every build gives the same last bit;
// N is rounded to T before the division. A uniform value v thus gives sqrt(v*v), which overflows to
// infinity where |v| would not.
template <class T> T sum_of_squares(const T* samples, std::size_t stride, std::size_t frames) noexcept
{
    T sum = T(0);
    for (std::size_t f = 0; f < frames; ++f)
    {
        T x = samples[f * stride];
        sum += x * x;
    }
    return sum;
}

template <class T> T root_mean_square(const run::io::ChannelRef<T>& samples, std::size_t frames) noexcept
{
    if (frames == 0)
        return T(0);
    // A mono stream or a uniform channel is contiguous: the stride is then a constant the compiler can see.
    T sum = samples.stride() == 1 ? sum_of_squares(samples.data(), 1, frames)
                                  : sum_of_squares(samples.data(), samples.stride(), frames);
    return math::sqrt(sum / static_cast<T>(frames));
}

} // namespace

void rms_kernel_f32(run::ProcessorCtx& ctx) noexcept
{
    math::write_channel_levels<float>(ctx, root_mean_square<float>);
}

void rms_kernel_f64(run::ProcessorCtx& ctx) noexcept
{
    math::write_channel_levels<double>(ctx, root_mean_square<double>);
}

} // namespace tarnel::standard
