// The Latch processor: holds the first value it sees (per channel) in its
// stage's LatchState until a reset, and shows the initial value on the empty
// runs of a stream-timed latch before that. Audio thread; the state belongs to
// the stage's state slot and is touched by one run at a time.

#include "base/src/stop.h"
#include "tarnel/src/std/processor_messages.h"
#include "tarnel/src/std/processor_ports.h"
#include "tarnel/src/std/processors.h"

#include <algorithm>
#include <span>

namespace tarnel::standard
{

namespace
{

using run::io::ChannelRef;
using run::io::DataMut;
using run::io::DataRef;

// Every frame of output channel k becomes values[k], for the channels both
// have.
template <class T> void write_channels(const DataMut& output, std::span<const T> values) noexcept
{
    std::size_t count = std::min(values.size(), output.channels());
    for (std::size_t k = 0; k < count; ++k)
        output.channel_mut<T>(k).fill_from(ChannelRef<T>(&values[k], 1, 1));
}

// The initial value of a stream-timed latch that has not seen a frame yet:
// input 1's first frame per channel.
template <class T> void write_initial(const DataMut& output, const DataRef& initial) noexcept
{
    std::size_t count = std::min(ports::channel_count(initial), output.channels());
    for (std::size_t k = 0; k < count; ++k)
    {
        ChannelRef<T> channel = initial.channel<T>(k);
        if (channel.frames() == 0)
            base::fatal_stop(processor_messages::latch_initial_frame);
        output.channel_mut<T>(k).fill_from(ChannelRef<T>(channel.data(), 1, 1));
    }
}

// Copies the input's value per channel into `held`; elements of `held` beyond
// the input keep theirs.
template <class T> void latch_input(std::span<T> held, const DataRef& input) noexcept
{
    if (const auto* uniform = input.uniform_values())
    {
        std::span<const T> values = uniform->typed<T>();
        std::copy_n(values.data(), std::min(held.size(), values.size()), held.data());
        return;
    }
    std::size_t count = std::min(held.size(), ports::channel_count(input));
    for (std::size_t k = 0; k < count; ++k)
    {
        ChannelRef<T> channel = input.channel<T>(k);
        if (channel.frames() == 0)
            base::fatal_stop(processor_messages::latch_input_frame);
        held[k] = channel[0];
    }
}

} // namespace

run::RunResult latch(data_type::Timing timing, const run::ProcessorCtx& ctx,
                     run::ProcessorState* state) noexcept
{
    if (state == nullptr)
        base::fatal_stop(processor_messages::latch_requires_state);
    if (state->type_id() != run::state_type_ids::latch)
        base::fatal_stop(processor_messages::latch_state_type);
    auto& held = static_cast<run::LatchState&>(*state);
    // Only a stream has frames to wait for; a uniform value is there on every
    // run.
    bool use_initial = timing == data_type::Timing::stream && ctx.input_end <= ctx.input_start;
    data_type::PrimitiveType element = held.value.element_type();
    if (element == data_type::PrimitiveType::unit)
        base::fatal_stop(processor_messages::latch_unit);
    ports::dispatch_stored(element, "Latch",
                           [&]<class T>(std::type_identity<T>)
                           {
                               DataRef input = ports::cut_input(ctx, 0);
                               DataMut output = ports::cut_output(ctx, 0);
                               if (!held.latched)
                               {
                                   if (use_initial)
                                       return write_initial<T>(output, ports::cut_input(ctx, 1));
                                   latch_input(held.value.elements_mut<T>(), input);
                                   held.latched = true;
                               }
                               write_channels<T>(output, held.value.elements<T>());
                           });
    return {};
}

} // namespace tarnel::standard
