// The clip-core pieces' run harness.

#include "corvane/tests/build/core/support/core_run.h"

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
    // Holds channels × frames elements, so 2 channels over 100 frames take 200 values, all
    // starting at the fill value.
    HostStream(std::uint16_t channels, std::size_t frames, T fill = T{})
        : values(channels * frames, fill), channels(channels), frames(frames)
    {
    }
    // Both views point into the vector without owning it, so it must neither be resized nor
    // destroyed while a view is in use.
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
    explicit Machine(float sample_rate) : arena(1 << 20), context(arena, 64, 8)
    {
        // The context keeps a pointer to this object's own host, so a Machine has to stay where it
        // was built. A copy or move would leave the pointer aimed at the old object.
        host.sample_period = 1.0f / sample_rate;
        context.host = &host;
    }

    tarnel::run::RunResult run(const tarnel::program::Program& program, tarnel::run::PipelineIndex pipeline,
                               tarnel::run::RunState& state, const std::vector<DataRef>& inputs,
                               const std::vector<DataMut>& outputs, std::size_t start, std::size_t end)
    {
        // Working memory starts afresh for every block, and the frame list is replaced along with
        // it so that nothing carries over. State that must survive from block to block lives in
        // the caller's RunState.
        arena.reset();
        frames = tarnel::run::ArenaList<tarnel::run::Frame>();
        context.largest_event_span.reset();
        context.buffer_events_dropped = 0;
        // Inputs and outputs span the whole run, and start and end select this block's window in
        // them. Each block thus writes its results in their final place.
        return tarnel::run::Machine::run_pipeline(
            program, pipeline, {inputs, start, end}, {outputs, start, end}, state, context, frames, {8, 0},
            tarnel::run::CallFrame{std::nullopt, pipeline, tarnel::run::FrameSegment{start, end}});
    }

    // Members are initialised in this order, and the context is constructed from the arena, so the
    // arena has to come before it.
    corvane::ops::RunHost host;
    tarnel::run::Arena arena;
    tarnel::run::RunContext context;
    tarnel::run::ArenaList<tarnel::run::Frame> frames;
};

} // namespace

corvane::document::InstanceId instance_with(std::uint64_t high, std::uint64_t low)
{
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 8; ++i)
    {
        // Writes each half with its most significant byte first: a high of 0x0102 puts 1 in byte 6
        // and 2 in byte 7. The low half fills bytes 8 to 15 the same way.
        bytes[7 - i] = static_cast<std::uint8_t>(high >> (8 * i));
        bytes[15 - i] = static_cast<std::uint8_t>(low >> (8 * i));
    }
    return corvane::document::InstanceId{base::Uuid(bytes)};
}

std::vector<std::vector<std::size_t>> block_patterns(std::size_t frames, std::uint32_t seed)
{
    std::vector<std::vector<std::size_t>> patterns;
    // The division rounds up, so 100 frames in blocks of 64 give two blocks and 128 frames. A
    // pattern can therefore run past the requested length, but never falls short of it.
    for (std::size_t size : {std::size_t{1}, std::size_t{64}, max_block_frames})
        patterns.emplace_back((frames + size - 1) / size, size);
    // A fixed seed makes the mixed pattern repeatable, so a failing test can be run again with the
    // same blocks.
    std::mt19937 random(seed);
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

std::size_t CoreRun::block_of(std::size_t frame) const
{
    // Finds the first block starting after the frame and steps back one. With starts 0, 64 and
    // 128, frame 64 belongs to block 1, and any frame from 128 on to block 2. At least one block
    // must have run, or the subtraction wraps around.
    const auto after = std::upper_bound(block_starts.begin(), block_starts.end(), frame);
    return static_cast<std::size_t>(after - block_starts.begin()) - 1;
}

namespace
{

// The entry function's state, the machine and the host data of its parameters and results over `frames`,
// kept over the blocks of a run.
class Runner
{
public:
    Runner(const tarnel::program::Program& program, tarnel::hir::FunctionId entry,
           const std::vector<OutputKind>& outputs, std::size_t frames, const CoreRunSetting& setting)
        : program_(program), index_(program.function_map.at(entry)),
          state_(tarnel::run::RunState::create(program, program.pipeline(index_))),
          machine_(setting.sample_rate), body_(1, frames), trigger_(1, frames, setting.trigger_key),
          instance_(1, frames, setting.instance_key), tempo_(1, frames, setting.tempo), outputs_(outputs)
    {
        // The distance falls by one per frame over the whole run, not per block, so splitting the
        // run differently leaves the input unchanged.
        for (std::size_t frame = 0; frame < frames; ++frame)
            body_.values[frame] = setting.body_dist - static_cast<float>(frame);
        // The views in outs_ point at storage owned by these elements, so room for all of them is
        // reserved before the first view is taken.
        streams_.reserve(outputs.size());
        uniforms_.reserve(outputs.size());
        for (const OutputKind& output : outputs)
        {
            // Results start at -1, so a frame the program has not written still reads -1. The
            // uniform is built as a vector of one element with that value.
            if (output.kind == OutputKind::Kind::f32_stream)
                outs_.push_back(streams_.emplace_back(output.channels, frames, -1.0f).mut());
            else
                outs_.push_back(DataMut::uniform(tarnel::run::io::ElementSliceMut::of(
                    std::span<std::int32_t>(uniforms_.emplace_back(1, -1)))));
        }
        // Bound by position: the entry function must declare its parameters in this order.
        inputs_ = {body_.ref(), trigger_.ref(), instance_.ref(), tempo_.ref()};
    }

    // Every operator state kept under `key` goes back to its start, as a reset addressed to that key does.
    void reset_key(std::uint64_t key)
    {
        // The key list runs parallel to the processor states. Several slots may carry the same key
        // and all of them are reset, while slots without a state are skipped.
        const auto& keys = program_.pipeline(index_).processor_state_slot_keys;
        for (std::size_t slot = 0; slot < keys.size(); ++slot)
            if (keys[slot].value == key && state_.processor_states[slot])
                state_.processor_states[slot]->reset();
    }
    // Everything back to where a fresh state starts, with every frame's trigger key `trigger`.
    void restart(std::int64_t trigger)
    {
        // Resets the program's state and the trigger keys only. Distances, instance keys and tempo
        // stay, and the result buffers keep the values of the previous run until they are
        // overwritten. The input view sees the new triggers because they are written in place.
        state_.reset(program_, index_);
        std::fill(trigger_.values.begin(), trigger_.values.end(), trigger);
    }

    // Runs frames [start, end) as one block; appends its uniform results and events to `run`.
    bool block(std::size_t block, std::size_t start, std::size_t end, CoreRun& run)
    {
        // Cleared first, so the events read below belong to this block alone.
        machine_.context.emitted_events.clear();
        const tarnel::run::RunResult ran = machine_.run(program_, index_, state_, inputs_, outs_, start, end);
        if (!ran.ok())
        {
            ADD_FAILURE() << "block " << block << " failed";
            run.ok = false;
            return false;
        }
        // Recorded only after success, so block_starts lists just the blocks that completed.
        run.block_starts.push_back(start);
        std::size_t uniform = 0;
        // uniforms_ holds the uniform results alone, while k counts all results, so a second
        // counter is needed. For stream, uniform, stream, uniforms_[0] goes to run.uniforms[1].
        for (std::size_t k = 0; k < outputs_.size(); ++k)
            if (outputs_[k].kind == OutputKind::Kind::i32_uniform)
                run.uniforms[k].push_back(uniforms_[uniform++][0]);
        for (const tarnel::run::EmittedEvent& emitted : machine_.context.emitted_events.items())
        {
            RunEvent event;
            event.code = emitted.code;
            if (emitted.payload)
            {
                const tarnel::run::io::DataRef& payload = *emitted.payload;
                const tarnel::data_type::PrimitiveType element = payload.element_type().element();
                if (element == tarnel::data_type::PrimitiveType::i64)
                    event.payload = payload.scalar<std::int64_t>();
                else if (element == tarnel::data_type::PrimitiveType::bool_)
                    event.payload = payload.scalar<bool>() ? 1 : 0;
                else if (element == tarnel::data_type::PrimitiveType::i32)
                    event.payload = payload.scalar<std::int32_t>();
                // A playhead's pair of F32s is left out: the tests check its id and where it was emitted.
            }
            // An event may come from a called function, so its stage index is looked up in the
            // pipeline that emitted it and not in the entry's.
            const tarnel::program::Stage& stage = program_.pipeline(emitted.pipeline).stages[emitted.stage];
            if (const auto* emit = stage.as<tarnel::program::Stage::EmitEvent>())
                event.path.assign(emit->origin.begin(), emit->origin.end());
            event.call_depth = emitted.call_sites.size();
            event.block = block;
            event.block_start = start;
            // Made relative to the block: a segment starting at frame 80 in a block starting at 64
            // is stored as 16.
            event.segment_start = emitted.segment.start - start;
            run.events.push_back(std::move(event));
        }
        return true;
    }

    // The stream results over the whole run.
    void take_streams(CoreRun& run)
    {
        // Sized for all results so that indices match the outputs list. The entries of uniform
        // results stay empty.
        run.streams.resize(outputs_.size());
        std::size_t stream = 0;
        for (std::size_t k = 0; k < outputs_.size(); ++k)
            if (outputs_[k].kind == OutputKind::Kind::f32_stream)
                run.streams[k] = streams_[stream++].values;
    }

private:
    // Held by reference, so the program must outlive the runner. The index comes before the state
    // because the state is created from it.
    const tarnel::program::Program& program_;
    tarnel::run::PipelineIndex index_;
    tarnel::run::RunState state_;
    Machine machine_;
    HostStream<float> body_;
    HostStream<std::int64_t> trigger_;
    HostStream<std::int64_t> instance_;
    HostStream<float> tempo_;
    std::vector<OutputKind> outputs_;
    std::vector<HostStream<float>> streams_;
    std::vector<std::vector<std::int32_t>> uniforms_;
    std::vector<DataMut> outs_;
    std::vector<DataRef> inputs_;
};

} // namespace

CoreRun CompiledModule::run(tarnel::hir::FunctionId entry, const std::vector<OutputKind>& outputs,
                            const std::vector<std::size_t>& blocks, const CoreRunSetting& setting) const
{
    std::size_t frames = 0;
    for (std::size_t size : blocks)
        frames += size;
    Runner runner(*program_, entry, outputs, frames, setting);
    CoreRun run;
    run.uniforms.resize(outputs.size());
    std::size_t start = 0;
    for (std::size_t block = 0; block < blocks.size(); ++block)
    {
        // The reset happens before the block runs, so the block's first frame already sees the
        // fresh state.
        if (setting.reset_block == block)
            runner.reset_key(setting.reset_key);
        // After a failed block the run is returned with ok false and without any streams, though
        // uniforms and events of the earlier blocks are kept.
        if (!runner.block(block, start, start + blocks[block], run))
            return run;
        start += blocks[block];
    }
    runner.take_streams(run);
    return run;
}

std::vector<std::vector<RunEvent>>
CompiledModule::first_block_events(tarnel::hir::FunctionId entry, const std::vector<OutputKind>& outputs,
                                   std::size_t frames, const CoreRunSetting& setting,
                                   const std::vector<std::int64_t>& triggers) const
{
    // One runner serves all triggers, and each round runs all the frames as a single block, so
    // frames must not exceed max_block_frames, the block size modules are compiled for.
    Runner runner(*program_, entry, outputs, frames, setting);
    std::vector<std::vector<RunEvent>> events;
    events.reserve(triggers.size());
    for (const std::int64_t trigger : triggers)
    {
        runner.restart(trigger);
        CoreRun run;
        run.uniforms.resize(outputs.size());
        // A failure ends the loop, so the result can be shorter than the list of triggers. Entry i
        // still belongs to trigger i.
        if (!runner.block(0, 0, frames, run))
            break;
        events.push_back(std::move(run.events));
    }
    return events;
}

} // namespace corvane_test
