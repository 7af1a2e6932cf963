// The output stream's data callback and the run of one voice over a device buffer.

#include "corvane/src/run/audio_callback.h"

#include "base/src/stop.h"
#include "corvane/src/ops/run_host.h"
#include "corvane/src/run/messages.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/io/inputs.h"
#include "tarnel/src/run/machine.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace corvane::run
{
namespace
{

using tarnel::data_type::PrimitiveType;
using tarnel::run::Arena;
using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;
using tarnel::run::io::ElementSlice;
using tarnel::run::io::ElementSliceMut;
using tarnel::run::io::StreamDataShape;

constexpr std::uint64_t exact_float_limit = std::uint64_t{1} << 24;

// Sixteen-byte lanes: GCC's default optimisation leaves loops of unknown length scalar, and these run for
// every voice and every buffer.
template <class T> struct LaneVector
{
    typedef T type __attribute__((vector_size(16)));
};
template <class T> using Lanes = typename LaneVector<T>::type;
template <class T> constexpr std::size_t lanes_of = 16 / sizeof(T);

template <class T> void fill_lanes(std::span<T> values, T value) noexcept
{
    if constexpr (sizeof(T) == 4 || sizeof(T) == 8)
    {
        Lanes<T> lanes = {};
        lanes += value;
        std::size_t f = 0;
        for (; f + lanes_of<T> <= values.size(); f += lanes_of<T>)
            std::memcpy(values.data() + f, &lanes, sizeof lanes);
        std::fill(values.begin() + static_cast<std::ptrdiff_t>(f), values.end(), value);
    }
    else
        std::fill(values.begin(), values.end(), value);
}

// out[f] += in[f] for `frames` frames; the two never overlap.
void add_lanes(float* __restrict out, const float* __restrict in, std::size_t frames) noexcept
{
    std::size_t f = 0;
    for (; f + 4 <= frames; f += 4)
    {
        Lanes<float> a;
        Lanes<float> b;
        std::memcpy(&a, out + f, sizeof a);
        std::memcpy(&b, in + f, sizeof b);
        a += b;
        std::memcpy(out + f, &a, sizeof a);
    }
    for (; f < frames; ++f)
        out[f] += in[f];
}

void scale_lanes(std::span<float> samples, float gain) noexcept
{
    std::size_t f = 0;
    for (; f + 4 <= samples.size(); f += 4)
    {
        Lanes<float> a;
        std::memcpy(&a, samples.data() + f, sizeof a);
        a *= gain;
        std::memcpy(samples.data() + f, &a, sizeof a);
    }
    for (; f < samples.size(); ++f)
        samples[f] *= gain;
}

// Two planar channels of `frames` frames written interleaved at `to`, four frames at a time.
void interleave_pair(const float* left, const float* right, std::size_t frames, float* to) noexcept
{
    std::size_t f = 0;
    for (; f + 4 <= frames; f += 4)
    {
        Lanes<float> l;
        Lanes<float> r;
        std::memcpy(&l, left + f, sizeof l);
        std::memcpy(&r, right + f, sizeof r);
        Lanes<float> low = __builtin_shufflevector(l, r, 0, 4, 1, 5);
        Lanes<float> high = __builtin_shufflevector(l, r, 2, 6, 3, 7);
        std::memcpy(to + 2 * f, &low, sizeof low);
        std::memcpy(to + 2 * f + 4, &high, sizeof high);
    }
    for (; f < frames; ++f)
    {
        to[2 * f] = left[f];
        to[2 * f + 1] = right[f];
    }
}

// remaining − f, floored at 0, for every frame; both below 2^24, so exact in i32 and f32.
void count_down_lanes(std::span<float> distance, std::int32_t remaining) noexcept
{
    const Lanes<std::int32_t> steps = {0, 1, 2, 3};
    const Lanes<std::int32_t> zero = {};
    std::size_t f = 0;
    for (; f + 4 <= distance.size(); f += 4)
    {
        Lanes<std::int32_t> values = remaining - static_cast<std::int32_t>(f) - steps;
        values = values > zero ? values : zero;
        Lanes<float> floats = __builtin_convertvector(values, Lanes<float>);
        std::memcpy(distance.data() + f, &floats, sizeof floats);
    }
    for (; f < distance.size(); ++f)
        distance[f] = static_cast<float>(std::max(remaining - static_cast<std::int32_t>(f), 0));
}

// remaining − f, floored at 0, for a count beyond 2^24. Rounding to f32 never decreases, so when the first
// and last values round alike every value between does; below 2^53 the difference is exact in f64 and
// rounds once to f32.
void count_down_far(std::span<float> distance, std::uint64_t remaining) noexcept
{
    constexpr std::uint64_t exact_double_limit = std::uint64_t{1} << 53;
    const std::size_t frames = distance.size();
    if (frames > 0 && remaining >= frames)
    {
        const auto first = static_cast<float>(remaining);
        if (first == static_cast<float>(remaining - (frames - 1)))
        {
            fill_lanes(distance, first);
            return;
        }
        if (remaining < exact_double_limit)
        {
            typedef float Pair __attribute__((vector_size(8)));
            Lanes<double> values = {static_cast<double>(remaining), static_cast<double>(remaining - 1)};
            std::size_t f = 0;
            for (; f + 2 <= frames; f += 2)
            {
                Pair pair = __builtin_convertvector(values, Pair);
                std::memcpy(distance.data() + f, &pair, sizeof pair);
                values -= 2.0;
            }
            for (; f < frames; ++f)
                distance[f] = static_cast<float>(remaining - f);
            return;
        }
    }
    for (std::size_t f = 0; f < frames; ++f)
        distance[f] = static_cast<float>(remaining > f ? remaining - f : 0);
}

template <class T> DataRef filled_stream(Arena& arena, std::size_t frames, T value) noexcept
{
    std::span<T> values = arena.allocate<T>(frames);
    fill_lanes(values, value);
    return DataRef::stream(ElementSlice::of(std::span<const T>(values)),
                           StreamDataShape::interleaved(1, frames));
}

// The zero of a declared input's element type; structured, Unit and 64-bit inputs stop.
DataRef zero_input(Arena& arena, std::size_t frames, const tarnel::ops::PortType& port) noexcept
{
    const tarnel::ops::AtomType* atom = port.as_atom();
    if (atom == nullptr)
        base::fatal_stop(messages::structured_input);
    switch (atom->element)
    {
    case PrimitiveType::unit:
        base::fatal_stop(messages::unit_param);
    case PrimitiveType::i64:
    case PrimitiveType::f64:
        base::fatal_stop(messages::wide_input);
    case PrimitiveType::bool_:
        return filled_stream(arena, frames, false);
    case PrimitiveType::i32:
        return filled_stream(arena, frames, std::int32_t{0});
    case PrimitiveType::f32:
        break;
    }
    return filled_stream(arena, frames, 0.0f);
}

// Adds one F32 output of a voice into the planar buffer (`channels` channels of `frames` samples).
void mix_output(const DataMut& output, std::span<float> planar, std::size_t channels,
                std::size_t frames) noexcept
{
    if (output.structured_events() != nullptr)
        return;
    base::check(output.events() == nullptr && output.element_type().element() == PrimitiveType::f32,
                messages::audio_output);
    base::check(frames != 0, messages::chunk_size);
    if (const ElementSliceMut* uniform = output.uniform_values())
    {
        // A uniform output is a constant stream: value j on every frame of channel j, one value on all.
        const auto* values = static_cast<const float*>(uniform->data());
        const std::size_t k = uniform->size();
        for (std::size_t c = 0; c < channels; ++c)
        {
            if (k != 1 && c >= k)
                break;
            const float value = values[k == 1 ? 0 : c];
            float* out = planar.data() + c * frames;
            for (std::size_t f = 0; f < frames; ++f)
                out[f] += value;
        }
        return;
    }
    const tarnel::run::io::UntypedStreamMut& stream = *output.stream_data();
    const std::size_t k = stream.shape.channels;
    if (k == 0)
        return;
    base::check(stream.shape.frames == frames, messages::output_frames);
    const auto* values = static_cast<const float*>(stream.values.data());
    for (std::size_t c = 0; c < channels; ++c)
    {
        if (k != 1 && c >= k)
            break; // extra output channels are dropped; remaining buffer channels get nothing
        // A voice's outputs live in the arena, never in the device buffer: the two never overlap.
        const float* __restrict in = values + (k == 1 ? 0 : c) * stream.shape.channel_stride;
        float* __restrict out = planar.data() + c * frames;
        const std::size_t stride = stream.shape.frame_stride;
        if (stride == 1)
            add_lanes(out, in, frames);
        else
            for (std::size_t f = 0; f < frames; ++f)
                out[f] += in[f * stride];
    }
}

std::optional<std::size_t> checked_product_sum(std::size_t a, std::size_t b, std::size_t c) noexcept
{
    std::size_t product = 0;
    std::size_t sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum))
        return std::nullopt;
    return sum;
}

struct VoiceRun
{
    CallbackState& state;
    std::size_t frames;
    std::span<float> tail;
    std::span<float> planar;
    DataRef instance_key; // 0 in every frame
    DataRef tempo;        // the voice tables' tempo in every frame

    void run(std::size_t slot_index) noexcept;
    void fail(std::size_t slot_index, tarnel::run::RunError&& error,
              std::span<const DataMut> outputs) noexcept;
};

void VoiceRun::run(std::size_t slot_index) noexcept
{
    Runner& runner = state.loop.runner();
    VoiceSlot& slot = runner.slots()[slot_index];
    Voice& voice = *slot.voice;
    const tarnel::program::Program& program = *runner.program().program;
    const tarnel::program::PipelineIndex index{voice.pipeline};
    const tarnel::program::Pipeline* pipeline = program.find_pipeline(index);
    if (pipeline == nullptr)
        base::fatal_stopf(messages::tombstone, static_cast<unsigned long long>(voice.pipeline));
    Arena& arena = runner.arena();

    const std::size_t input_count = pipeline->input_port_types.size();
    std::span<DataRef> inputs = arena.allocate<DataRef>(input_count);
    for (std::size_t i = 0; i < input_count; ++i)
    {
        switch (i)
        {
        case 0:
        {
            std::span<float> distance = arena.allocate<float>(frames);
            const std::uint64_t remaining = voice.body_remaining;
            // Up to 2^24 every distance is an exact 32-bit integer and float: a conversion that vectorises.
            if (remaining <= exact_float_limit && frames <= exact_float_limit)
                count_down_lanes(distance, static_cast<std::int32_t>(remaining));
            else
                count_down_far(distance, remaining);
            inputs[i] = DataRef::stream(ElementSlice::of(std::span<const float>(distance)),
                                        StreamDataShape::interleaved(1, frames));
            break;
        }
        case 1:
            inputs[i] = filled_stream(arena, frames, static_cast<std::int64_t>(voice.trigger_key));
            break;
        case 2: // the same for every voice: the views are only read
            inputs[i] = instance_key;
            break;
        case 3:
            inputs[i] = tempo;
            break;
        default:
        {
            // The zero input also refuses the element types a voice input cannot take, so it is made for
            // every input past the fixed four, given a voice parameter or not.
            const DataRef zero = zero_input(arena, frames, pipeline->input_port_types[i]);
            inputs[i] = i - 4 < slot.voice_params.size()
                            ? voice_param_view(arena, frames, slot.voice_params[i - 4])
                            : zero;
            break;
        }
        }
    }

    const std::size_t output_count = pipeline->output_port_types.size();
    std::span<DataMut> outputs = arena.allocate<DataMut>(output_count);
    std::span<std::int32_t> active = arena.allocate_zeroed<std::int32_t>(1);
    const std::optional<std::size_t> capacity =
        checked_product_sum(frames, runner.events_per_frame(), runner.extra_events());
    if (!capacity)
        return fail(slot_index, tarnel::run::errors::CapacityOverflow{true, false}, {});
    for (std::size_t o = 0; o < output_count; ++o)
    {
        if (o == 0)
            outputs[o] = DataMut::stream(ElementSliceMut::of(tail), StreamDataShape::interleaved(1, frames));
        else if (o == 1)
            outputs[o] = DataMut::uniform(ElementSliceMut::of(active));
        else // zeroed, and an event buffer starts empty
            outputs[o] =
                tarnel::run::alloc_event_payload(arena, pipeline->output_port_types[o], frames, *capacity);
    }

    const std::size_t block = program.max_block_size == 0 ? frames : program.max_block_size;
    const std::size_t chunks = frames <= block ? 1 : (frames + block - 1) / block;
    const std::optional<std::size_t> event_room = checked_product_sum(runner.event_buffer_size(), chunks, 0);
    if (!event_room)
        return fail(slot_index, tarnel::run::errors::CapacityOverflow{true, false}, outputs);
    const std::size_t depth = index.value < program.call_depths.size() ? program.call_depths[index.value] : 1;
    tarnel::run::RunContext context(arena, arena.allocate<tarnel::run::EmittedEvent>(*event_room),
                                    arena.allocate<tarnel::run::CallFrame>(depth + 1));
    ops::RunHost host;
    host.sample_period = runner.seconds_per_frame();
    StreamPool& pool = runner.streams().pool();
    host.streams.lanes = pool.lanes().data();
    host.streams.lane_count = pool.lanes().size();
    host.streams.claim_words = pool.claim_words().data();
    host.streams.claim_words_share = &pool.claim_words_share();
    host.streams.owner_id = static_cast<std::uint32_t>(slot_index);
    host.preview_events = slot.events.items();
    host.preview = !voice.preview            ? ops::PreviewState::ordinary
                   : slot.held_notes.empty() ? ops::PreviewState::holds_no_notes
                                             : ops::PreviewState::holds_notes;
    context.host = &host;
    context.parameters = runner.program().parameter_values;
    context.plan = runner.program().attached_plan;

    tarnel::run::RunResult result =
        tarnel::run::io::check_host_ports(pipeline->input_port_types, pipeline->output_port_types,
                                          tarnel::run::io::Inputs(inputs), tarnel::run::io::Outputs(outputs));
    for (std::size_t start = 0; start < frames && result.ok(); start += block)
    {
        const std::size_t end = std::min(frames, start + block);
        tarnel::run::ArenaList<tarnel::run::Frame> stack;
        result = tarnel::run::Machine::run_pipeline(
            program, index, {inputs, start, end}, {outputs, start, end}, voice.run_state, context, stack,
            tarnel::run::EventCapacity{runner.extra_events(), runner.events_per_frame()},
            tarnel::run::CallFrame{std::nullopt, index, tarnel::run::FrameSegment{start, end}},
            voice.failure_reserve.get());
    }
    slot.events.clear();
    if (!result.ok())
        return fail(slot_index, std::move(result).error(), outputs);

    for (std::size_t o = 2; o < output_count; ++o)
    {
        if (const auto* events = outputs[o].events())
            events->sort_by_envelope();
        else if (const auto* structured = outputs[o].structured_events())
            structured->sort_by_envelope();
    }
    for (const tarnel::run::EmittedEvent& event : context.emitted_events.items())
        state.loop.report_event(state.link, event, voice.serial, state.retire);
    voice.body_remaining = voice.body_remaining > frames ? voice.body_remaining - frames : 0;
    for (std::size_t o = 2; o < output_count; ++o)
        mix_output(outputs[o], planar, state.channels, frames);
    if (output_count < 2 || active[0] == 0)
        runner.end_voice(slot_index, state.loop.reports(), state.link, state.retire);
}

void VoiceRun::fail(std::size_t slot_index, tarnel::run::RunError&& error,
                    std::span<const DataMut> outputs) noexcept
{
    Runner& runner = state.loop.runner();
    Voice& voice = *runner.slots()[slot_index].voice;
    // The error outlives the arena, so it goes into the box the voice's start brought; only a start that
    // brought none makes the callback allocate, on this failure path alone.
    std::unique_ptr<tarnel::run::RunError> box = std::move(voice.error_box);
    if (box)
        *box = std::move(error); // the box holds an empty error: nothing is freed
    else
        box = std::make_unique<tarnel::run::RunError>(std::move(error));
    state.loop.report_event(
        state.link, updates::VoiceEvent{VoiceEventKind::failed, false, voice.serial, 0, 0, std::move(box)},
        state.retire);
    for (std::size_t o = 2; o < outputs.size(); ++o)
        mix_output(outputs[o], planar, state.channels, frames);
    runner.end_voice(slot_index, state.loop.reports(), state.link, state.retire);
}

bool stand_in_active(StandIn& stand_in) noexcept
{
    for (std::size_t i = 0; i < stand_in.voice_count(); ++i)
        if (stand_in.key(i))
            return true;
    return false;
}

} // namespace

CallbackState::CallbackState(RunnerAudioLoop audio_loop, CommandConsumer control_ring,
                             UpdateProducer update_link, RetireSink retire_sink,
                             std::uint64_t output_channels, WorkerWaker* worker_waker) noexcept
    : loop(std::move(audio_loop)), control(std::move(control_ring)), link(std::move(update_link)),
      retire(std::move(retire_sink)), channels(output_channels), waker(worker_waker)
{
    base::check(channels != 0, messages::output_channels);
}

DataRef voice_param_view(Arena& arena, std::size_t frames, const AtomValue& value) noexcept
{
    switch (value.element_type())
    {
    case PrimitiveType::unit:
        base::fatal_stop(messages::unit_param);
    case PrimitiveType::i64:
    case PrimitiveType::f64:
        base::fatal_stop(messages::wide_param);
    case PrimitiveType::bool_:
        return filled_stream(arena, frames, value.bits() != 0);
    case PrimitiveType::i32:
        return filled_stream(arena, frames,
                             static_cast<std::int32_t>(static_cast<std::uint32_t>(value.bits())));
    case PrimitiveType::f32:
        break;
    }
    return filled_stream(arena, frames, std::bit_cast<float>(static_cast<std::uint32_t>(value.bits())));
}

void audio_callback(CallbackState& state, const DeviceBuffer& buffer, const CallbackInfo& info) noexcept
{
    RunnerAudioLoop& loop = state.loop;
    Runner& runner = loop.runner();
    LoopReports& reports = loop.reports();

    // 1. The playback instant in nanoseconds, saturating, never going back.
    const unsigned __int128 playback =
        static_cast<unsigned __int128>(info.playback.seconds < 0 ? 0 : info.playback.seconds) *
            nanoseconds_per_second +
        info.playback.nanoseconds;
    const std::uint64_t playback_ns =
        playback > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(playback);
    state.latest_playback_nanoseconds = std::max(state.latest_playback_nanoseconds, playback_ns);

    // 2-7.
    base::check(buffer.format == SampleFormat::f32, messages::sample_type);
    // A swap the drain takes in is reported with the position of the block that first plays it.
    reports.block_frame = state.frame_position;
    loop.drain_commands(state.control, state.link, state.retire);
    const std::size_t channels = state.channels;
    const std::size_t frames = buffer.sample_count / channels;
    const std::uint64_t position = state.frame_position;
    state.frame_position += frames;
    loop.flush_pending_reports(state.link, state.retire);
    reports.block_timing =
        BlockTiming{info.callback.seconds,
                    info.callback.nanoseconds,
                    state.latest_playback_nanoseconds / nanoseconds_per_second,
                    static_cast<std::uint32_t>(state.latest_playback_nanoseconds % nanoseconds_per_second),
                    position,
                    loop.rate()};
    if (runner.pending_streams())
        (void)runner.try_publish_streams(state.retire);

    // 8.
    std::span<float> samples(static_cast<float*>(buffer.samples), buffer.sample_count);
    std::fill(samples.begin(), samples.end(), 0.0f);

    // 9-12.
    const bool voices = runner.program().program != nullptr && runner.playing_voices() != 0;
    const bool stand_in = stand_in_active(runner.stand_in());
    if (voices || stand_in)
    {
        Arena& arena = runner.arena();
        const std::span<float> planar = samples.first(frames * channels);
        // A buffer shorter than one frame runs no voice: there is nothing to render into.
        if (frames >= 1)
        {
            std::span<float> tail = arena.allocate<float>(frames);
            std::fill(tail.begin(), tail.end(), FLT_MAX);
            if (voices)
            {
                VoiceRun run{state,
                             frames,
                             tail,
                             planar,
                             filled_stream(arena, frames, std::int64_t{0}),
                             filled_stream(arena, frames, runner.voice_tables().tempo)};
                for (std::size_t slot = 0; slot < runner.slots().size(); ++slot)
                    if (runner.slots()[slot].voice)
                        run.run(slot);
            }
            if (stand_in)
            {
                std::span<float> mix = arena.allocate<float>(frames);
                runner.stand_in().render(mix, StandInControls{});
                for (std::size_t c = 0; c < channels; ++c)
                    add_lanes(planar.data() + c * frames, mix.data(), frames);
            }
        }

        // 13.
        arena.reset();
        runner.set_arena_size_after_reset(arena.capacity_bytes());

        // 14.
        const float gain = runner.output_gain();
        if (gain != 1.0f)
            scale_lanes(samples, gain);
        if (frames >= 1 && channels > 1)
        {
            base::check(buffer.sample_count % channels == 0, messages::interleave);
            std::span<float> copy = arena.allocate<float>(buffer.sample_count);
            if (channels == 2)
                interleave_pair(samples.data(), samples.data() + frames, frames, copy.data());
            else
                for (std::size_t c = 0; c < channels; ++c)
                    for (std::size_t f = 0; f < frames; ++f)
                        copy[f * channels + c] = samples[c * frames + f];
            std::copy(copy.begin(), copy.end(), samples.begin());
        }
    }

    // 15-17.
    reports.block_timing.reset();
    reports.add_freed(state.retire.take_waited());
    if (reports.freed_on_audio_thread != 0 && reports.free_event_room() != 0)
    {
        push_update(state.link, RunnerUpdate(updates::RetireOverflow{reports.freed_on_audio_thread}),
                    state.retire);
        ++reports.events_sent;
        reports.freed_on_audio_thread = 0;
    }
    if (state.waker != nullptr)
        state.waker->wake();
}

} // namespace corvane::run
