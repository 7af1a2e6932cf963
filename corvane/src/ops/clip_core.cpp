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
        return {io::ChannelRef<float>(uniform->typed<float>().data(), 1, 0), true};
    }
    if (cut.stream_data() == nullptr)
        base::fatal_stop(messages::clip_body_distance);
    return {cut.channel<float>(0), false};
}

} // namespace

bool plain_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs, ClipCorePorts& ports) noexcept
{
    const std::size_t frames = ctx.output_end - ctx.output_start;
    if (ctx.inputs.size() < inputs || ctx.inputs.empty() || ctx.outputs.size() < 4 ||
        ctx.input_end - ctx.input_start != frames)
        return false;
    const io::DataRef& body = ctx.inputs[0];
    if (const io::ElementSlice* uniform = body.uniform_values())
    {
        if (uniform->size() != 1 || uniform->element_type() != PrimitiveType::f32)
            return false;
        ports.body = {io::ChannelRef<float>(static_cast<const float*>(uniform->data()), 1, 0), true};
    }
    else
    {
        // Channel 0 of frames inside a backing of exactly the shape's span: where checked reading puts it.
        const io::UntypedStreamRef* stream = body.stream_data();
        if (stream == nullptr || stream->values.element_type() != PrimitiveType::f32 ||
            stream->shape.channels == 0 || stream->shape.frames == 0 || stream->shape.frame_stride == 0 ||
            !body.covers_frames(ctx.input_start, ctx.input_end))
            return false;
        ports.body = {io::ChannelRef<float>(static_cast<const float*>(stream->values.data()),
                                            stream->shape.frames, stream->shape.frame_stride),
                      false};
    }
    const io::DataMut& tail_view = ctx.outputs[0];
    const io::UntypedStreamMut* tail = tail_view.stream_data();
    if (tail == nullptr || tail->values.element_type() != PrimitiveType::f32 ||
        !tail_view.covers_frames(ctx.output_start, ctx.output_end))
        return false;
    const io::ElementSliceMut* active = ctx.outputs[1].uniform_values();
    if (active == nullptr || active->element_type() != PrimitiveType::bool_ || active->size() != 1)
        return false;
    ports.tail = {static_cast<float*>(tail->values.data()), tail->values.size()};
    ports.active = static_cast<bool*>(active->data());
    return true;
}

ClipCorePorts split_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs) noexcept
{
    ClipCorePorts ports;
    if (plain_clip_core(ctx, inputs, ports)) [[likely]]
        return ports;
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
    std::span<float> tail = tail_view.flat_mut<float>();
    bool& active = cut_in_place(ctx.outputs[1], ctx.output_start, ctx.output_end, store).into_scalar<bool>();
    const std::size_t in_frames = ctx.input_end - ctx.input_start;
    const std::size_t out_frames = ctx.output_end - ctx.output_start;
    if (in_frames != out_frames) [[unlikely]]
        tarnel::run::stop_with(tarnel::run::IoViewError{tarnel::run::IoViewError::Kind::frame_count_mismatch,
                                                        in_frames, out_frames});
    return {body, tail, &active};
}

} // namespace corvane::ops
