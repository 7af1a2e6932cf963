#pragma once
// The channel walk the level kernels (Rms, Peak) share: input 0 over the input range, one level per channel
// into output 0 over the output range. Audio thread only; nothing allocates.

#include "tarnel/src/run/context.h"
#include "tarnel/src/run/io/data.h"
#include "tarnel/src/std/loops.h"

#include <algorithm>
#include <cstddef>

namespace tarnel::standard::math
{

// Audio thread. For each channel c present in both input 0 and output 0, writes level(channel, frames) to the
// first value of output channel c; `frames` is 0 when the input range is empty (a uniform channel then counts
// no frame either).
template <class T, class Level> void write_channel_levels(const run::ProcessorCtx& ctx, Level level) noexcept
{
    // The common stage, a one-channel stream read whole into a uniform level, reads its channel in place:
    // building and cutting the views costs as much as a short block's loop.
    if (!ctx.inputs.empty() && !ctx.outputs.empty())
    {
        const run::io::UntypedStreamRef* stream = ctx.inputs[0].stream_data();
        const run::io::ElementSliceMut* uniform = ctx.outputs[0].uniform_values();
        if (stream != nullptr && uniform != nullptr && stream->shape.channels == 1 &&
            stream->values.element_type() == data_type::primitive_type_of<T> &&
            uniform->element_type() == data_type::primitive_type_of<T> && !uniform->empty() &&
            ctx.inputs[0].covers_frames(ctx.input_start, ctx.input_end))
        {
            const std::size_t frames = ctx.input_end - ctx.input_start;
            uniform->template typed<T>()[0] =
                level(run::io::ChannelRef<T>(stream->values.template typed<T>().data(), frames,
                                             stream->shape.frame_stride),
                      frames);
            return;
        }
    }
    run::io::DataRef input = loops::input_at(ctx, 0).slice_frames(ctx.input_start, ctx.input_end);
    std::size_t input_channels = input.iter_channels<T>().size();
    run::io::DataMut output = loops::output_at(ctx, 0).slice_frames(ctx.output_start, ctx.output_end);
    std::size_t channels = std::min(input_channels, output.iter_channels_mut<T>().size());
    bool empty = ctx.input_start == ctx.input_end;
    for (std::size_t c = 0; c < channels; ++c)
    {
        run::io::ChannelRef<T> samples = input.channel<T>(c);
        T value = level(samples, empty ? 0 : samples.frames());
        // A stream-shaped output takes the level in the first frame of the channel, if it has one.
        run::io::ChannelMut<T> target = output.channel_mut<T>(c);
        if (target.frames() > 0)
            target[0] = value;
    }
}

} // namespace tarnel::standard::math
