// The frame's view handling: cutting, parameter reads and the pairing of audio channels. Audio thread.

#include "corvane/src/ops/frame.h"

#include "tarnel/src/data_type/primitive_type.h"
#include "tarnel/src/run/io/messages.h"

#include <algorithm>

namespace corvane::ops
{

namespace io = tarnel::run::io;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;

// Indexes an input and narrows it to the range this stage reads. pair_audio takes input 0 through
// here, so the cut is made before channels are counted or frames compared.
io::DataRef cut_input(const tarnel::run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    if (index >= ctx.inputs.size()) [[unlikely]]
        io::detail::stop_index(index, ctx.inputs.size());
    return ctx.inputs[index].slice_frames(ctx.input_start, ctx.input_end);
}

// Tries the cheapest form first: a uniform view, then a cut stream that shows one value, then one
// value per frame. Processors choose their once-per-block path by is_constant(), so a stream
// reduced to one value must come back as a constant to reach it.
template <class T>
Piecewise<T> read_parameter(const tarnel::run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    if (index >= ctx.inputs.size()) [[unlikely]]
        io::detail::stop_index(index, ctx.inputs.size());
    // A uniform view is one value for every frame, cut or not: the common case of a parameter left alone.
    if (const io::ElementSlice* uniform = ctx.inputs[index].uniform_values())
    {
        std::span<const T> values = uniform->typed<T>();
        // An empty uniform view has no first value to take, so it falls through to the general
        // path below.
        if (!values.empty()) [[likely]]
            return Piecewise<T>::constant(values[0]);
    }
    io::DataRef cut = ctx.inputs[index].slice_frames(ctx.input_start, ctx.input_end);
    // The element type is checked before the timing, as for every dense operand.
    io::detail::check_element_type(tarnel::data_type::primitive_type_of<T>, cut.element_type().element());
    if (cut.timing() == Timing::event) [[unlikely]]
        base::fatal_stop(io::messages::piecewise_of_event);
    // Only channel 0 is read; further channels of a parameter input are ignored.
    io::ChannelRef<T> values = cut.channel<T>(0);
    // A uniform view is one frame; a stream cut to one frame, or a broadcast, shows one value too.
    if (values.frames() == 1 || (values.stride() == 0 && values.frames() > 0))
        return Piecewise<T>::constant(values[0]);
    // A channel of zero frames also ends here, as a dense parameter whose frames() is 0. A caller
    // that takes the minimum of its frame counts, as process_flanger does, then processes nothing.
    return Piecewise<T>::dense(values);
}

// The template body lives in this file and the header declares these two instantiations extern, so
// another element type needs a line in both places to link.
template Piecewise<float> read_parameter<float>(const tarnel::run::ProcessorCtx&, std::size_t) noexcept;
template Piecewise<double> read_parameter<double>(const tarnel::run::ProcessorCtx&, std::size_t) noexcept;

io::DataMut audio_output(const tarnel::run::ProcessorCtx& ctx, const KindTexts& texts) noexcept
{
    if (ctx.outputs.empty()) [[unlikely]]
        io::detail::stop_index(0, 0);
    io::DataMut cut = ctx.outputs[0].slice_frames(ctx.output_start, ctx.output_end);
    if (cut.timing() == Timing::event) [[unlikely]]
        base::fatal_stop(io::messages::channels_of_event);
    // Timing is tested before the element type, so a uniform output of the wrong type stops with
    // the kind's own text.
    if (cut.timing() == Timing::uniform) [[unlikely]]
        base::fatal_stop(texts.output_not_stream);
    io::detail::check_element_type(PrimitiveType::f32, cut.element_type().element());
    return cut;
}

std::size_t audio_channels(const io::DataRef& input) noexcept
{
    // Each value of a uniform view counts as one channel: two values make a stereo input.
    if (const io::ElementSlice* uniform = input.uniform_values())
        return uniform->size();
    if (const io::UntypedStreamRef* stream = input.stream_data())
        return stream->shape.channels;
    base::fatal_stop(io::messages::channels_of_event);
}

io::ChannelRef<float> audio_input_channel(const io::DataRef& input, std::size_t index,
                                          std::size_t frames) noexcept
{
    io::ChannelRef<float> channel = input.channel<float>(index);
    // Stride 0 makes every frame read the same sample. With a one-frame input and a 512-frame
    // output, pair_audio's minimum would otherwise cut the block to 1 frame.
    if (channel.frames() == 1 && frames > 1)
        return {channel.data(), frames, 0};
    return channel;
}

AudioPairs pair_audio(const tarnel::run::ProcessorCtx& ctx, const KindTexts& texts) noexcept
{
    io::DataMut output = audio_output(ctx, texts);
    io::DataRef input = cut_input(ctx, 0);
    AudioPairs audio;
    // A mono input with a stereo output gives a count of 1, and output channel 1 gets no pair. The
    // 2 keeps the count within the pairs array.
    audio.count = std::min<std::size_t>({2, audio_channels(input), output.channels()});
    for (std::size_t c = 0; c < audio.count; ++c)
    {
        io::ChannelMut<float> out = output.channel_mut<float>(c);
        io::ChannelRef<float> in = audio_input_channel(input, c, out.frames());
        audio.pairs[c] = {in, out};
        std::size_t frames = std::min(in.frames(), out.frames());
        // The first channel sets the count and later ones can only lower it, so one loop bound
        // suits every pair. Input and output have separate ranges: 256 input frames against 512
        // output frames give 256. With no channels it stays 0.
        audio.frames = c == 0 ? frames : std::min(audio.frames, frames);
    }
    return audio;
}

} // namespace corvane::ops
