// Pan over one block: the gains once per block for a constant pan, once per frame for a moving one. Audio
// thread.

#include "corvane/src/ops/pan.h"

#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;

// out[2f] = in[f × step] × left, out[2f + 1] = in[f × step + right_offset] × right: the interleaved layout
// the run machine allocates, with the strides fixed. The body runs in groups of eight frames so that g++ at
// -O2 (whose cost model vectorises only loops of a known multiple of the vector width) vectorises it.
template <std::size_t Step, std::size_t RightOffset>
void apply_interleaved(const float* __restrict in, float* __restrict out, std::size_t frames,
                       PanGains gains) noexcept
{
    std::size_t f = 0;
    for (; f + 8 <= frames; f += 8)
        for (std::size_t k = 0; k < 8; ++k)
        {
            out[2 * (f + k)] = in[(f + k) * Step] * gains.left;
            out[2 * (f + k) + 1] = in[(f + k) * Step + RightOffset] * gains.right;
        }
    for (; f < frames; ++f)
    {
        out[2 * f] = in[f * Step] * gains.left;
        out[2 * f + 1] = in[f * Step + RightOffset] * gains.right;
    }
}

// out_l[f] = in_l[f] × left, out_r[f] = in_r[f] × right; a mono input passes the same channel twice.
void apply_constant(io::ChannelRef<float> in_left, io::ChannelRef<float> in_right, io::ChannelMut<float> left,
                    io::ChannelMut<float> right, std::size_t frames, PanGains gains) noexcept
{
    for (std::size_t f = 0; f < frames; ++f)
    {
        left[f] = in_left[f] * gains.left;
        right[f] = in_right[f] * gains.right;
    }
}

// Interleaved F32 frames of `channels` channels over a backing that holds them all: the layout the run
// machine allocates. Checked once, it stands for the per-channel checks of the general path.
template <class Stream> bool is_interleaved(const Stream& stream, std::uint16_t channels) noexcept
{
    const io::StreamDataShape& shape = stream.shape;
    return shape.channels == channels && shape.channel_stride == 1 && shape.frame_stride == channels &&
           stream.values.element_type() == tarnel::data_type::PrimitiveType::f32 &&
           shape.frames <= stream.values.size() / channels;
}

// A constant pan over interleaved views, without per-channel lookups; false when the views are laid out
// otherwise.
bool apply_constant_interleaved(const io::DataRef& input, const io::DataMut& output, PanGains gains) noexcept
{
    const io::UntypedStreamRef* in = input.stream_data();
    const io::UntypedStreamMut* out = output.stream_data();
    if (in == nullptr || out == nullptr || !is_interleaved(*out, 2))
        return false;
    std::size_t frames = std::min(in->shape.frames, out->shape.frames);
    const float* from = static_cast<const float*>(in->values.data());
    float* to = static_cast<float*>(out->values.data());
    if (is_interleaved(*in, 1))
        apply_interleaved<1, 0>(from, to, frames, gains);
    else if (is_interleaved(*in, 2))
        apply_interleaved<2, 1>(from, to, frames, gains);
    else
        return false;
    return true;
}

void apply_dense(io::ChannelRef<float> in_left, io::ChannelRef<float> in_right, io::ChannelMut<float> left,
                 io::ChannelMut<float> right, std::size_t frames, const Piecewise<float>& pan) noexcept
{
    for (std::size_t f = 0; f < frames; ++f)
    {
        PanGains gains = pan_gains(pan.at(f));
        left[f] = in_left[f] * gains.left;
        right[f] = in_right[f] * gains.right;
    }
}

} // namespace

PanGains pan_gains(float pan) noexcept
{
    float angle = (clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    return {std::cos(angle), std::sin(angle)};
}

tarnel::run::RunResult process_pan(const tarnel::run::Processor&, tarnel::run::ProcessorCtx& ctx,
                                   tarnel::run::ProcessorState*, tarnel::run::RunContext&) noexcept
{
    Piecewise<float> pan = read_parameter<float>(ctx, 1);
    io::DataMut output = audio_output(ctx, messages::pan);
    io::DataRef input = cut_input(ctx, 0);
    if (pan.is_constant() && apply_constant_interleaved(input, output, pan_gains(pan.value())))
        return {};
    io::ChannelMut<float> left = output.channel_mut<float>(0);
    io::ChannelMut<float> right = output.channel_mut<float>(1);
    bool mono = audio_channels(input) == 1;
    io::ChannelRef<float> in_left = audio_input_channel(input, 0, left.frames());
    io::ChannelRef<float> in_right = mono ? in_left : audio_input_channel(input, 1, left.frames());
    std::size_t frames = std::min({left.frames(), right.frames(), in_left.frames(), in_right.frames()});
    if (pan.is_constant())
        apply_constant(in_left, in_right, left, right, frames, pan_gains(pan.value()));
    else
        apply_dense(in_left, in_right, left, right, std::min(frames, pan.frames()), pan);
    return {};
}

} // namespace corvane::ops
