// The untyped steps of the kernel frame: port access, element-type choice and the checks behind every stop
// the loops share. Audio thread: every function; nothing allocates.

#include "tarnel/src/std/loops.h"

#include "base/src/stop.h"
#include "tarnel/src/run/io/messages.h"
#include "tarnel/src/std/messages.h"

namespace tarnel::standard::loops
{

namespace
{
PrimitiveType element_of(const run::io::DataRef& view) noexcept
{
    return view.element_type().element();
}
} // namespace

void stop_only_supports(const char* kind, const char* types, PrimitiveType got) noexcept
{
    // The name travels as a length and a pointer, so the message does not depend on the view
    // ending in a null character.
    std::string_view name = data_type::debug_text(got);
    base::fatal_stopf(messages::only_supports, kind, types, static_cast<int>(name.size()), name.data());
}

PrimitiveType event_output_element_type(const run::ProcessorCtx& ctx) noexcept
{
    const run::io::DataMut& output = output_at(ctx, 0);
    // Dense output needs no cut to tell its type; output_element_type normally answers for it
    // before calling here.
    if (output.timing() != data_type::Timing::event)
        return output.element_type().element();
    return element_of(output.slice_frames_as_ref(ctx.output_start, ctx.output_end));
}

PrimitiveType cut_input_element_type(const run::ProcessorCtx& ctx) noexcept
{
    return element_of(input_at(ctx, 0).slice_frames(ctx.input_start, ctx.input_end));
}

// The view is left uncut, so the input range is first applied when read_input reads the operand.
std::optional<PrimitiveType> stored_input_element_type(const run::ProcessorCtx& ctx) noexcept
{
    if (ctx.inputs.empty())
        return std::nullopt;
    return element_of(ctx.inputs[0]);
}

// Reached when neither inline test matched. as_piecewise dereferences stream_data() straight
// afterwards, so an event view must not return from here.
void check_dense_operand_slow(const run::io::DataRef& cut, PrimitiveType type) noexcept
{
    run::io::detail::check_element_type(type, element_of(cut));
    if (cut.timing() == data_type::Timing::event)
        base::fatal_stop(run::io::messages::piecewise_of_event);
}

run::io::ElementSliceMut flat_values_slow(const run::io::DataMut& cut, PrimitiveType type) noexcept
{
    run::io::detail::check_element_type(type, cut.element_type().element());
    if (cut.timing() == data_type::Timing::event)
        base::fatal_stop(run::io::messages::flat_of_event);
    if (const auto* uniform = cut.uniform_values())
        return *uniform;
    // With event timing ruled out and no uniform values, the cut is a stream, hence no null test.
    return cut.stream_data()->values;
}

// Both lengths count values, not frames. variadic_fold applies this to its first operand alone; a
// later, shorter slice just folds over its own length.
void stop_fold_length(std::size_t operand, std::size_t output) noexcept
{
    base::fatal_stopf(messages::fold_length_mismatch, operand, output);
}

run::io::EventDataMut event_output(const run::ProcessorCtx& ctx, PrimitiveType type) noexcept
{
    run::io::DataMut cut = output_at(ctx, 0).slice_frames(ctx.output_start, ctx.output_end);
    if (cut.timing() != data_type::Timing::event)
        base::fatal_stop(messages::expected_event_port);
    // A structured buffer stops here with its own text.
    run::io::detail::check_element_type(type, cut.element_type().element());
    // Returned by value because the cut is a local; the timing stop above comes before this
    // dereference.
    return *cut.events();
}

void check_event_input(const run::io::DataRef& cut, PrimitiveType type) noexcept
{
    run::io::detail::check_element_type(type, element_of(cut));
}

void check_event_lanes(std::uint16_t source, std::uint16_t buffer) noexcept
{
    // Equality comes first, so the zero test on one side covers both: 2 against 1 stops here, 0
    // against 0 at the next test.
    if (source != buffer)
        base::fatal_stopf(messages::event_width_mismatch, messages::extend_mapped,
                          static_cast<unsigned>(source), static_cast<unsigned>(buffer));
    // extend_mapped divides the payload size by this count, so zero must not reach it.
    if (source == 0)
        base::fatal_stop(messages::zero_chunk);
}

} // namespace tarnel::standard::loops
