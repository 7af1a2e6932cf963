// Splitting off the clip cores' shared ports. Audio thread.

#include "corvane/src/ops/clip_core.h"

#include "base/src/stop.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "tarnel/src/run/error.h"

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;
using tarnel::data_type::PrimitiveType;

// Takes the cut view in one of two forms, a single uniform f32 or channel 0 of a stream; anything
// else stops.
BodyDistance read_body_distance(const tarnel::run::ProcessorCtx& ctx) noexcept
{
    if (ctx.inputs.empty()) [[unlikely]]
        io::detail::stop_index(0, 0);
    io::DataRef store;
    const io::DataRef& cut = cut_in_place(ctx.inputs[0], ctx.input_start, ctx.input_end, store);
    if (const io::ElementSlice* uniform = cut.uniform_values())
    {
        if (uniform->size() != 1)
            base::fatal_stop(messages::clip_body_distance);
        io::detail::check_element_type(PrimitiveType::f32, uniform->element_type());
        // One frame at stride 0, with the uniform flag set so that at() reads index 0 whatever
        // frame is asked for.
        return {io::ChannelRef<float>(uniform->typed<float>().data(), 1, 0), true};
    }
    if (cut.stream_data() == nullptr)
        base::fatal_stop(messages::clip_body_distance);
    return {cut.channel<float>(0), false};
}

} // namespace

ClipCorePorts split_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs) noexcept
{
    ClipCorePorts ports;
    if (plain_clip_core(ctx, inputs, ports)) [[likely]]
        return ports;
    // A failed plain attempt may already have filled `ports.body`, so nothing of it is kept: the
    // checked way starts again from `ctx`.
    return checked_clip_core(ctx, inputs);
}

ClipCorePorts checked_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs) noexcept
{
    if (ctx.inputs.size() < inputs) [[unlikely]]
        io::detail::stop_index(inputs - 1, ctx.inputs.size());
    BodyDistance body = read_body_distance(ctx);
    if (ctx.outputs.size() < 4) [[unlikely]]
        io::detail::stop_index(3, ctx.outputs.size());
    io::DataMut store;
    const io::DataMut& tail_view = cut_in_place(ctx.outputs[0], ctx.output_start, ctx.output_end, store);
    io::detail::check_element_type(PrimitiveType::f32, tail_view.element_type().element());
    // Taken before `store` is used again: tail_view may refer to `store`, and the next cut would
    // then replace it with the flag's view.
    std::span<float> tail = tail_view.flat_mut<float>();
    bool& active = cut_in_place(ctx.outputs[1], ctx.output_start, ctx.output_end, store).into_scalar<bool>();
    const std::size_t in_frames = ctx.input_end - ctx.input_start;
    const std::size_t out_frames = ctx.output_end - ctx.output_start;
    // Both outputs are cut first, so a wrong shape or type stops before a length mismatch does.
    // Input frames 0 to 64 against output frames 0 to 32 stop here with 64 and 32.
    if (in_frames != out_frames) [[unlikely]]
        tarnel::run::stop_with(tarnel::run::IoViewError{tarnel::run::IoViewError::Kind::frame_count_mismatch,
                                                        in_frames, out_frames});
    return {body, tail, &active};
}

} // namespace corvane::ops
