#pragma once
// The ports every clip core shares: input 0, the body distance, and outputs 0 and 1, the tail distance and
// the active flag, split off before a clip core renders the rest. Audio thread.

#include "tarnel/src/run/io/data.h"
#include "tarnel/src/run/processor.h"

#include <algorithm>
#include <cstddef>
#include <span>

namespace corvane::ops
{

// The body distance over one block: one value (uniform) or one per frame.
struct BodyDistance
{
    tarnel::run::io::ChannelRef<float> values;
    bool uniform = false;

    // The value at frame j; past the last frame, the last one.
    float at(std::size_t j) const noexcept
    {
        return values[uniform || values.frames() == 0 ? 0 : std::min(j, values.frames() - 1)];
    }
};

// Audio thread. `view` cut to frames start..end: the view itself, read in place, when the cut would give it
// back unchanged (the run machine sizes views to the block, so this is the usual case); otherwise the cut,
// made in `cut`. Copying a view costs more than most of a short block's work.
template <class View>
const View& cut_in_place(const View& view, std::size_t start, std::size_t end, View& cut) noexcept
{
    if (view.covers_frames(start, end)) [[likely]]
        return view;
    cut = view.slice_frames(start, end);
    return cut;
}

struct ClipCorePorts
{
    BodyDistance body;
    std::span<float> tail; // one f32 per frame
    bool* active = nullptr;
};

// Audio thread. The shared ports of a clip core that takes at least `inputs` inputs and four outputs, each
// cut to its range: a body distance of another shape, an active flag that is not one uniform Bool and
// ranges of different lengths stop with their texts. Ports laid out as the run machine lays them out are
// found by plain_clip_core, anything else by checked_clip_core.
ClipCorePorts split_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs) noexcept;

// Audio thread. The shared ports without a copy of a view or a stop, when they need no cut (each view already
// the block's frames: stream data of its whole extent, or uniform data) and have the right types: a uniform
// f32 body distance or a stream one with a channel of frames, an f32 stream tail distance and one uniform
// Bool. Then `ports` is what checked_clip_core gives, and the answer true; otherwise false, `ports`
// undefined. Inline: it is most of a short block's fixed cost, and its caller knows `inputs`.
inline bool plain_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs,
                            ClipCorePorts& ports) noexcept
{
    namespace io = tarnel::run::io;
    using tarnel::data_type::PrimitiveType;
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

// Audio thread. split_clip_core the checked way, every view cut and checked.
ClipCorePorts checked_clip_core(const tarnel::run::ProcessorCtx& ctx, std::size_t inputs) noexcept;

} // namespace corvane::ops
