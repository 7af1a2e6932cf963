// The clip-core pieces' run harness.

#include "corvane/tests/document/clip/core/support/core_run.h"

#include "corvane/src/ops/run_host.h"
#include "tarnel/src/run/machine.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace corvane_test
{

namespace
{

using tarnel::run::io::DataMut;
using tarnel::run::io::DataRef;

// Interleaved host data of one element type, with its views.
template <class T> struct HostStream
{
    // In the initialisers the bare names mean the parameters, not the members, so values can be
    // sized first although channels and frames are declared after it.
    HostStream(std::uint16_t channels, std::size_t frames, T fill = T{})
        : values(channels * frames, fill), channels(channels), frames(frames)
    {
    }
    // Both views span the whole run and point into values, so the stream must outlive them and
    // values must not be resized while they are in use. The block to work on is passed separately,
    // as start and end.
    DataRef ref() const
    {
        return DataRef::stream(tarnel::run::io::ElementSlice::of(std::span<const T>(values)),
                               tarnel::run::io::StreamDataShape::interleaved(channels, frames));
    }
    DataMut mut()
    {
        return DataMut::stream(tarnel::run::io::ElementSliceMut::of(std::span<T>(values)),
                               tarnel::run::io::StreamDataShape::interleaved(channels, frames));
    }
    std::vector<T> values;
    std::uint16_t channels;
    std::size_t frames;
};

// One run's arena, context, frame stack and runner's host (which the native clip processors read), kept
// over the blocks of a run.
struct Machine
{
    // The arena is declared before the context that is built on it. The context then keeps a
    // pointer to this object's own host, so a Machine must stay where it was constructed.
    explicit Machine(float sample_rate) : arena(1 << 20), context(arena, 64, 8)
    {
        host.sample_period = 1.0f / sample_rate;
        context.host = &host;
    }

    // Runs the frames from start up to end. State kept between blocks lives in the caller's
    // RunState; the arena, the frame list and the two event counters begin afresh on each call.
    // Emitted events are not cleared here, so the caller does that first.
    tarnel::run::RunResult run(const tarnel::program::Program& program, tarnel::run::PipelineIndex pipeline,
                               tarnel::run::RunState& state, const std::vector<DataRef>& inputs,
                               const std::vector<DataMut>& outputs, std::size_t start, std::size_t end)
    {
        arena.reset();
        // Replaced along with the arena reset, so that no list from the previous block is carried
        // over.
        frames = tarnel::run::ArenaList<tarnel::run::Frame>();
        context.largest_event_span.reset();
        context.buffer_events_dropped = 0;
        return tarnel::run::Machine::run_pipeline(
            program, pipeline, {inputs, start, end}, {outputs, start, end}, state, context, frames, {8, 0},
            tarnel::run::CallFrame{std::nullopt, pipeline, tarnel::run::FrameSegment{start, end}});
    }

    corvane::ops::RunHost host;
    tarnel::run::Arena arena;
    tarnel::run::RunContext context;
    tarnel::run::ArenaList<tarnel::run::Frame> frames;
};

} // namespace

// Writes both halves with the most significant byte first: high fills bytes 0 to 7 and low bytes 8
// to 15. A high of 0x0102 puts 0x02 in byte 7 and 0x01 in byte 6.
corvane::document::InstanceId instance_with(std::uint64_t high, std::uint64_t low)
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i)
    {
        bytes[7 - i] = static_cast<std::uint8_t>(high >> (8 * i));
        bytes[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    return corvane::document::InstanceId{base::Uuid(bytes)};
}

// Gives four ways to cut a run into blocks: single frames, 64s, the largest size, and random
// sizes. A pattern covers at least the frames asked for and may pass them, as the last block is
// not trimmed.
std::vector<std::vector<std::size_t>> block_patterns(std::size_t frames, std::uint32_t seed)
{
    std::vector<std::vector<std::size_t>> patterns;
    // The count is rounded up: 100 frames in blocks of 64 give (100 + 63) / 64 = 2 blocks, 128
    // frames in all.
    for (std::size_t size : {std::size_t{1}, std::size_t{64}, max_block_frames})
        patterns.emplace_back((frames + size - 1) / size, size);
    std::mt19937 random(seed);
    // The seed fixes the generator's numbers, but the standard leaves the distribution's mapping
    // open, so sizes may differ between standard libraries.
    std::uniform_int_distribution<std::size_t> sizes(1, max_block_frames);
    std::vector<std::size_t> mixed;
    for (std::size_t covered = 0; covered < frames;)
    {
        mixed.push_back(sizes(random));
        covered += mixed.back();
    }
    patterns.push_back(std::move(mixed));
    return patterns;
}

// Finds the first block that starts after the frame and steps back one. With starts 0, 64 and 128,
// frame 64 gives index 2, then block 1. Needs at least one recorded block; a frame past the end
// counts to the last one.
std::size_t CoreRun::block_of(std::size_t frame) const
{
    const auto after = std::upper_bound(block_starts.begin(), block_starts.end(), frame);
    return static_cast<std::size_t>(after - block_starts.begin()) - 1;
}

// Runs the entry over the blocks in turn with one state, so the result shows what carries across
// block borders. Streams are sized for the whole run and read once at the end, while uniforms and
// events are collected after each block.
CoreRun CompiledModule::run(tarnel::hir::FunctionId entry, const std::vector<OutputKind>& outputs,
                            const std::vector<std::size_t>& blocks, const CoreRunSetting& setting) const
{
    std::size_t frames = 0;
    for (std::size_t size : blocks)
        frames += size;
    const tarnel::program::Program& program = *program_;
    const auto index = program.function_map.at(entry);
    tarnel::run::RunState state = tarnel::run::RunState::create(program, program.pipeline(index));
    Machine machine(setting.sample_rate);

    HostStream<float> body(1, frames);
    // Falls by one per frame and goes on below zero: a body_dist of 10 is 7 at frame 3 and -1 at
    // frame 11.
    for (std::size_t frame = 0; frame < frames; ++frame)
        body.values[frame] = setting.body_dist - static_cast<float>(frame);
    HostStream<std::int64_t> trigger(1, frames, setting.trigger_key);
    HostStream<std::int64_t> instance(1, frames, setting.instance_key);
    HostStream<float> tempo(1, frames, setting.tempo);
    std::vector<HostStream<float>> streams;
    std::vector<std::vector<std::int32_t>> uniforms;
    // Room is taken up front so that adding an output doesn't move the elements whose views are
    // already in outs.
    streams.reserve(outputs.size());
    uniforms.reserve(outputs.size());
    std::vector<tarnel::run::io::DataMut> outs;
    for (const OutputKind& output : outputs)
    {
        // Outputs start at -1, so a frame or value the program never writes reads back as -1
        // instead of a plausible zero.
        if (output.kind == OutputKind::Kind::f32_stream)
            outs.push_back(streams.emplace_back(output.channels, frames, -1.0f).mut());
        else
            outs.push_back(DataMut::uniform(
                tarnel::run::io::ElementSliceMut::of(std::span<std::int32_t>(uniforms.emplace_back(1, -1)))));
    }

    // Inputs go in by position, so this order has to match the entry's parameters.
    const std::vector<DataRef> inputs{body.ref(), trigger.ref(), instance.ref(), tempo.ref()};
    CoreRun run;
    run.uniforms.resize(outputs.size());
    std::size_t start = 0;
    for (std::size_t block = 0; block < blocks.size(); ++block)
    {
        const std::size_t end = start + blocks[block];
        // The reset comes before the chosen block runs, so that block is the first to see it.
        // Slots and keys share an index; more than one slot may carry the key, and a slot without
        // a state is passed over.
        if (setting.reset_block == block)
        {
            const auto& keys = program.pipeline(index).processor_state_slot_keys;
            for (std::size_t slot = 0; slot < keys.size(); ++slot)
                if (keys[slot].value == setting.reset_key && state.processor_states[slot])
                    state.processor_states[slot]->reset();
        }
        machine.context.emitted_events.clear();
        const tarnel::run::RunResult ran = machine.run(program, index, state, inputs, outs, start, end);
        if (!ran.ok())
        {
            // Records the failure without ending the function, since gtest's fatal checks can't be
            // used where a value is returned. The run goes back with what earlier blocks collected
            // and with no streams.
            ADD_FAILURE() << "block " << block << " failed";
            run.ok = false;
            return run;
        }
        run.block_starts.push_back(start);
        std::size_t uniform = 0;
        // A uniform has a single cell that the next block writes again, so its value is copied
        // now. The counter moves only on uniforms: for outputs stream, uniform, stream, output 1
        // reads uniforms[0].
        for (std::size_t k = 0; k < outputs.size(); ++k)
            if (outputs[k].kind == OutputKind::Kind::i32_uniform)
                run.uniforms[k].push_back(uniforms[uniform++][0]);
        for (const tarnel::run::EmittedEvent& emitted : machine.context.emitted_events.items())
        {
            RunEvent event;
            event.code = emitted.code;
            if (emitted.payload)
            {
                const tarnel::run::io::DataRef& payload = *emitted.payload;
                const tarnel::data_type::PrimitiveType element = payload.element_type().element();
                // The integer and boolean payloads are brought to one integer field; other element
                // types leave it unset.
                if (element == tarnel::data_type::PrimitiveType::i64)
                    event.payload = payload.scalar<std::int64_t>();
                else if (element == tarnel::data_type::PrimitiveType::bool_)
                    event.payload = payload.scalar<bool>() ? 1 : 0;
                else if (element == tarnel::data_type::PrimitiveType::i32)
                    event.payload = payload.scalar<std::int32_t>();
                // A playhead's pair of F32s is left out: the tests check its id and where it was emitted.
            }
            // The stage is looked up in the pipeline that emitted the event, which need not be the
            // entry's own.
            const tarnel::program::Stage& stage = program.pipeline(emitted.pipeline).stages[emitted.stage];
            if (const auto* emit = stage.as<tarnel::program::Stage::EmitEvent>())
                event.path.assign(emit->origin.begin(), emit->origin.end());
            event.call_depth = emitted.call_sites.size();
            event.block = block;
            event.block_start = start;
            // Segments count from the start of the run, so this makes them relative to the block:
            // 80 in a block starting at 64 becomes 16.
            event.segment_start = emitted.segment.start - start;
            run.events.push_back(std::move(event));
        }
        start = end;
    }
    // Sized by outputs, not by streams, so index k means the same output here as in the caller's
    // list; a uniform's entry stays empty.
    run.streams.resize(outputs.size());
    std::size_t stream = 0;
    for (std::size_t k = 0; k < outputs.size(); ++k)
        if (outputs[k].kind == OutputKind::Kind::f32_stream)
            run.streams[k] = streams[stream++].values;
    return run;
}

} // namespace corvane_test
