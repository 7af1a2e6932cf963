// The routing processors: Merge, Split, Channel and SpliceAt. Audio thread: every function; they copy
// between the stage's views channel by channel (or lane by lane for atom events) and keep nothing.

#include "tarnel/src/std/routing.h"

#include "base/src/stop.h"
#include "tarnel/src/run/io/messages.h"
#include "tarnel/src/std/processor_messages.h"
#include "tarnel/src/std/processor_ports.h"
#include "tarnel/src/std/processors.h"

#include <algorithm>
#include <span>

namespace tarnel::standard
{

namespace
{

using data_type::PrimitiveType;
using run::io::ChannelMut;
using run::io::ChannelRef;
using run::io::DataRef;
using run::io::EventDataMut;
using run::io::EventDataRef;

// Whole events only: a payload cut short leaves its last partial event out.
std::size_t events_taken(const EventDataRef& input) noexcept
{
    // Divides by the lane count, so callers must rule out zero lanes first. With 4 offsets, 7
    // values and 2 lanes, 7 / 2 gives 3 whole events, and the smaller number, 3, is taken.
    return std::min(input.count(), input.values().size() / input.lanes());
}

// Appends lane `lane` of the first `taken` input events to `output` by the one-lane append rule: re-based
// from the input's window to the output's, skipped outside it, counted as dropped when the buffer is full.
template <class T>
void push_lane(const EventDataMut& output, const EventDataRef& input, std::size_t taken,
               std::size_t lane) noexcept
{
    std::span<const T> payload = input.values().typed<T>();
    std::span<const std::uint32_t> offsets = input.offsets();
    std::size_t lanes = input.lanes();
    for (std::size_t i = 0; i < taken; ++i)
    {
        // Wraps for an offset before the window, which then lies past any output window.
        std::uint32_t frame = offsets[i] - input.origin();
        // The payload is interleaved by event: with 3 lanes, lane 1 of event 2 is payload[2 * 3 +
        // 1], the eighth value. The caller keeps `lane` below `lanes`, and `taken` keeps the index
        // inside the payload.
        output.push<T>(frame, payload[i * lanes + lane]);
    }
}

// Sends lane j of the input to output j, one pass over the events per output. Lanes beyond the
// last output are not copied.
template <class T> void split_events(const run::ProcessorCtx& ctx, const EventDataRef& input) noexcept
{
    constexpr PrimitiveType element = data_type::primitive_type_of<T>;
    std::size_t lanes = input.lanes();
    if (lanes == 0)
    {
        // Zero lanes must be settled before events_taken divides by them. A stage without outputs
        // has nothing to fill and returns quietly.
        if (ctx.outputs.empty())
            return;
        // Called for its checks alone: a wrong port kind or element type on output 0 stops with
        // its own text ahead of the zero-chunk one.
        ports::event_output(ports::cut_output(ctx, 0), element);
        base::fatal_stop(processor_messages::zero_chunk);
    }
    std::size_t taken = events_taken(input);
    for (std::size_t j = 0; j < ctx.outputs.size(); ++j)
    {
        // Comes before the empty test, and that test continues instead of returning, so each
        // output's port kind and type are checked even in a block without events.
        EventDataMut output = ports::event_output(ports::cut_output(ctx, j), element);
        if (taken == 0)
            continue;
        // An output without a lane stops once there are events: with 2 lanes and 3 outputs,
        // outputs 0 and 1 are filled, then index 2 of 2 stops.
        if (j >= lanes)
            run::io::detail::stop_index(j, lanes);
        push_lane<T>(output, input, taken, j);
    }
}

// Copies the one lane `index` to output 0. The checks run in a fixed order that decides which stop
// is seen: output port, zero lanes, then, if there are events, the index.
template <class T>
void channel_events(const run::ProcessorCtx& ctx, const EventDataRef& input, std::size_t index) noexcept
{
    EventDataMut output = ports::event_output(ports::cut_output(ctx, 0), data_type::primitive_type_of<T>);
    std::size_t lanes = input.lanes();
    if (lanes == 0)
        base::fatal_stop(processor_messages::zero_chunk);
    std::size_t taken = events_taken(input);
    // Returning here puts the empty case ahead of the index check: index 5 over 2 lanes stops in a
    // block with events and passes in one without.
    if (taken == 0)
        return;
    if (index >= lanes)
        run::io::detail::stop_index(index, lanes);
    push_lane<T>(output, input, taken, index);
}

// Frames `start` to `end` of a writable channel, start <= end <= frames.
template <class T>
ChannelMut<T> sub_channel(const ChannelMut<T>& channel, std::size_t start, std::size_t end) noexcept
{
    // Shares the channel's storage and keeps its stride, so the offset is counted in strides:
    // start 3 with stride 2 begins 6 elements in. Equal start and end give an empty channel.
    return {channel.data() + start * channel.stride(), end - start, channel.stride()};
}

// Fills the destination from frame `first` of the source onward. The destination's length decides
// how much is copied.
template <class T>
void splice_lane(const ChannelMut<T>& destination, const DataRef& source, std::size_t lane,
                 std::size_t first) noexcept
{
    std::size_t channels = ports::channel_count(source);
    // A one-channel source serves every lane; otherwise lane j reads channel j.
    ChannelRef<T> from = source.channel<T>(channels == 1 ? 0 : lane);
    if (source.uniform_values() != nullptr)
    {
        // A uniform value has no position in time, so `first` plays no part, and an empty
        // destination reads nothing.
        for (std::size_t f = 0; f < destination.frames(); ++f)
            destination[f] = from[0];
        return;
    }
    std::size_t frames = destination.frames();
    // Testing `first` before subtracting keeps the unsigned difference from wrapping, and no sum
    // can overflow. With 64 source frames and first 48, 16 frames pass and 17 stop.
    if (first > from.frames() || frames > from.frames() - first)
        base::fatal_stop(processor_messages::splice_range);
    for (std::size_t f = 0; f < frames; ++f)
        destination[f] = from[first + f];
}

// The lane copy of T, by the member that names it.
void splice(const ChannelMut<bool>& d, const DataRef& s, std::size_t lane, std::size_t first) noexcept
{
    // Overload resolution on the channel type picks the member, so splice_at can call one name for
    // each T. The width alone would not do: int32 and float are both 4 bytes and go to different
    // members.
    SpliceAt::splice_bool(d, s, lane, first);
}
void splice(const ChannelMut<std::int32_t>& d, const DataRef& s, std::size_t lane, std::size_t first) noexcept
{
    SpliceAt::splice_4byte_b(d, s, lane, first);
}
void splice(const ChannelMut<std::int64_t>& d, const DataRef& s, std::size_t lane, std::size_t first) noexcept
{
    SpliceAt::splice_8byte_b(d, s, lane, first);
}
void splice(const ChannelMut<float>& d, const DataRef& s, std::size_t lane, std::size_t first) noexcept
{
    SpliceAt::splice_4byte_a(d, s, lane, first);
}
void splice(const ChannelMut<double>& d, const DataRef& s, std::size_t lane, std::size_t first) noexcept
{
    SpliceAt::splice_8byte_a(d, s, lane, first);
}

// The splice frame of `lane`: its index channel's first value, clamped to 0..frames.
std::size_t splice_frame(const DataRef& index, std::size_t lane, std::size_t frames) noexcept
{
    std::size_t channels = ports::channel_count(index);
    // A one-channel index gives every lane the same splice point; otherwise each lane has its own.
    ChannelRef<std::int32_t> channel = index.channel<std::int32_t>(channels == 1 ? 0 : lane);
    if (channel.frames() == 0)
        base::fatal_stop(processor_messages::splice_index_frame);
    std::int32_t value = channel[0];
    // The sign is tested before the cast, because a negative value turned into size_t would be
    // huge and clamp to `frames` instead of 0. For 64 frames, -5 gives 0, 20 gives 20 and 100
    // gives 64.
    if (value < 0)
        return 0;
    return std::min(static_cast<std::size_t>(value), frames);
}

} // namespace

// This and the four members below differ in the element type alone and share splice_lane. The path
// from splice_at runs through a splice overload to the member and then to that template.
void SpliceAt::splice_bool(const ChannelMut<bool>& destination, const DataRef& source, std::size_t lane,
                           std::size_t first) noexcept
{
    splice_lane(destination, source, lane, first);
}

void SpliceAt::splice_4byte_b(const ChannelMut<std::int32_t>& destination, const DataRef& source,
                              std::size_t lane, std::size_t first) noexcept
{
    splice_lane(destination, source, lane, first);
}

void SpliceAt::splice_8byte_b(const ChannelMut<std::int64_t>& destination, const DataRef& source,
                              std::size_t lane, std::size_t first) noexcept
{
    splice_lane(destination, source, lane, first);
}

void SpliceAt::splice_4byte_a(const ChannelMut<float>& destination, const DataRef& source, std::size_t lane,
                              std::size_t first) noexcept
{
    splice_lane(destination, source, lane, first);
}

void SpliceAt::splice_8byte_a(const ChannelMut<double>& destination, const DataRef& source, std::size_t lane,
                              std::size_t first) noexcept
{
    splice_lane(destination, source, lane, first);
}

// Output channel k takes channel 0 of input k; further channels of an input are not read. With 3
// output channels and 2 inputs, channels 0 and 1 are written and channel 2 keeps its contents.
run::RunResult merge(const run::ProcessorCtx& ctx) noexcept
{
    PrimitiveType element = ports::output_element(ctx);
    run::io::DataMut output = ports::cut_output(ctx, 0);
    ports::dispatch_stored(element, "Merge",
                           [&]<class T>(std::type_identity<T>)
                           {
                               // Extra output channels and extra inputs are left alone.
                               std::size_t k = 0;
                               for (ChannelMut<T> channel : output.iter_channels_mut<T>())
                               {
                                   if (k == ctx.inputs.size())
                                       break;
                                   channel.fill_from(ports::cut_input(ctx, k).channel<T>(0));
                                   ++k;
                               }
                           });
    return {};
}

run::RunResult split(const run::ProcessorCtx& ctx) noexcept
{
    DataRef input = ports::cut_input(ctx, 0);
    ports::dispatch_stored(ports::element_of(input), "Split",
                           [&]<class T>(std::type_identity<T>)
                           {
                               // Events must branch off first, since channel_count stops on event
                               // data.
                               if (const EventDataRef* events = input.events())
                                   return split_events<T>(ctx, *events);
                               // Here the shorter side sets the count: 4 channels into 2 outputs
                               // copies two, and 1 channel into 3 outputs leaves outputs 1 and 2
                               // as they were. The event path stops on surplus outputs instead.
                               std::size_t count = std::min(ports::channel_count(input), ctx.outputs.size());
                               for (std::size_t k = 0; k < count; ++k)
                                   ports::cut_output(ctx, k).channel_mut<T>(0).fill_from(input.channel<T>(k));
                           });
    return {};
}

run::RunResult channel(std::uint64_t index, const run::ProcessorCtx& ctx) noexcept
{
    DataRef input = ports::cut_input(ctx, 0);
    ports::dispatch_stored(ports::element_of(input), "Channel",
                           [&]<class T>(std::type_identity<T>)
                           {
                               // As in split, event data goes lane by lane through the append
                               // rule, while other data is copied as a whole channel.
                               if (const EventDataRef* events = input.events())
                                   return channel_events<T>(ctx, *events, index);
                               ports::cut_output(ctx, 0).channel_mut<T>(0).fill_from(input.channel<T>(index));
                           });
    return {};
}

run::RunResult splice_at(data_type::PrimitiveType element, const run::ProcessorCtx& ctx) noexcept
{
    ports::dispatch_stored(element, "SpliceAt",
                           [&]<class T>(std::type_identity<T>)
                           {
                               // The comparison keeps the unsigned subtraction from wrapping; an
                               // empty or reversed range counts as 0 frames, which clamps each
                               // splice point to 0.
                               std::size_t frames =
                                   ctx.input_end > ctx.input_start ? ctx.input_end - ctx.input_start : 0;
                               DataRef before = ports::cut_input(ctx, 0);
                               DataRef after = ports::cut_input(ctx, 1);
                               DataRef index = ports::cut_input(ctx, 2);
                               run::io::DataMut output = ports::cut_output(ctx, 0);
                               std::size_t lanes = output.channels();
                               for (std::size_t j = 0; j < lanes; ++j)
                               {
                                   std::size_t start = splice_frame(index, j, frames);
                                   ChannelMut<T> lane = output.channel_mut<T>(j);
                                   // The splice point was clamped to the input range, but the lane
                                   // spans the output range, which may be shorter: a point of 64
                                   // in a 32-frame lane stops here. Passing also meets
                                   // sub_channel's precondition that start <= end.
                                   if (lane.frames() < start)
                                       base::fatal_stop(processor_messages::splice_range);
                                   splice(sub_channel(lane, 0, start), before, j, 0);
                                   // `after` is read from `start`, not from its beginning, so both
                                   // inputs stay aligned in time. With start 20 in 64 frames,
                                   // frames 0 to 19 come from `before` and 20 to 63 from the same
                                   // frames of `after`. A start of 0 or 64 leaves one part empty.
                                   splice(sub_channel(lane, start, lane.frames()), after, j, start);
                               }
                           });
    return {};
}

} // namespace tarnel::standard
