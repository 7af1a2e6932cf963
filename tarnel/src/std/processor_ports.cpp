// Port access and the shared stops of the routing, source, state, event and level processors. Audio
// thread: every function; nothing allocates.

#include "tarnel/src/std/processor_ports.h"

#include "base/src/stop.h"
#include "tarnel/src/run/io/messages.h"
#include "tarnel/src/std/processor_messages.h"

#include <string_view>

namespace tarnel::standard::ports
{

// Returns the context's own port entry by reference, uncut, so cut_input can slice it. An index
// equal to the port count already stops.
const run::io::DataRef& input_at(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    if (index >= ctx.inputs.size())
        run::io::detail::stop_index(index, ctx.inputs.size());
    return ctx.inputs[index];
}

const run::io::DataMut& output_at(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    if (index >= ctx.outputs.size())
        run::io::detail::stop_index(index, ctx.outputs.size());
    return ctx.outputs[index];
}

run::io::DataRef cut_input(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    return input_at(ctx, index).slice_frames(ctx.input_start, ctx.input_end);
}

// Uses the output frame range, kept apart from the input range in the context, so input and output
// cuts need not start at the same frame or be equally long.
run::io::DataMut cut_output(const run::ProcessorCtx& ctx, std::size_t index) noexcept
{
    return output_at(ctx, index).slice_frames(ctx.output_start, ctx.output_end);
}

PrimitiveType element_of(const run::io::DataRef& view) noexcept
{
    return view.element_type().element();
}

PrimitiveType output_element(const run::ProcessorCtx& ctx) noexcept
{
    const run::io::DataMut& output = output_at(ctx, 0);
    // A structured buffer has no read-only slice of its own; its element type is the stop either way.
    if (output.structured_events() != nullptr)
        base::fatal_stop(run::io::messages::structured_element_type);
    return element_of(output.slice_frames_as_ref(ctx.output_start, ctx.output_end));
}

std::size_t channel_count(const run::io::DataRef& view) noexcept
{
    // Uniform data holds one value per channel, so three values mean three channels; a stream
    // states the count in its shape.
    if (const auto* uniform = view.uniform_values())
        return uniform->size();
    if (const auto* stream = view.stream_data())
        return stream->shape.channels;
    base::fatal_stop(run::io::messages::channels_of_event);
}

run::io::EventDataMut event_output(const run::io::DataMut& cut, PrimitiveType element) noexcept
{
    const run::io::EventDataMut* events = cut.events();
    // The port kind is tested before the element type, so a stream output stops with the
    // event-port text even if its type differs too.
    if (events == nullptr)
        base::fatal_stop(processor_messages::expected_event_port);
    run::io::detail::check_element_type(element, events->element_type());
    // Returned by value: callers pass a temporary cut, and a pointer obtained from it must not be
    // used after the call.
    return *events;
}

void stop_routing_unit(const char* kind, PrimitiveType got) noexcept
{
    std::string_view name = data_type::debug_text(got);
    // The name is a string_view, which need not end in a null, so its length goes along as the int
    // precision that %.*s takes.
    base::fatal_stopf(processor_messages::routing_unit, kind, static_cast<int>(name.size()), name.data());
}

} // namespace tarnel::standard::ports
