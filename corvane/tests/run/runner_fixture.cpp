// Texts of update records and retired values for the runner's tests.

#include "corvane/tests/run/runner_fixture.h"

#include "corvane/src/run/voice_preparation.h"

#include "tarnel/src/ops/operator.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"
#include "tarnel/tests/support/program_builder.h"
#include "wobrix/src/core/audio.h"

#include <algorithm>
#include <string>

namespace corvane_test
{
// The ops harness's installer of the test binary's one engine-kind table; declared here, since its header
// pulls the kernel harnesses in.
void install_test_engine_kinds();
} // namespace corvane_test

namespace corvane::run::testing
{

// Builds the run states, programs and commands that the runner's tests send, and turns the records
// that come back into short texts. What a command needs is allocated here on the test thread,
// because the drain that applies it may neither allocate nor free. Ownership moves with the
// command into the control ring, and leftovers return as retired values whose kinds are named at
// the end of the file. A run state's mark is simply the size of its call-state list, which a test
// reads back from the voice to see which start it came from.
tarnel::run::RunState marked_state(std::size_t mark)
{
    tarnel::run::RunState state;
    state.call_states.resize(mark);
    return state;
}

std::shared_ptr<const tarnel::program::Program> make_program(std::size_t count,
                                                             std::vector<std::size_t> tombstones)
{
    auto program = std::make_shared<tarnel::program::Program>();
    program->pipelines.resize(count);
    // Resizing leaves the entries empty and only those not listed get a pipeline, so indices do
    // not shift: a count of 3 with tombstone 1 fills 0 and 2. A tombstone at or past the count has
    // no effect.
    for (std::size_t i = 0; i < count; ++i)
        if (std::find(tombstones.begin(), tombstones.end(), i) == tombstones.end())
            program->pipelines[i] = tarnel::program::Pipeline{};
    program->parameters.push_back({tarnel::program::ParamId{7}, AtomValue::f32(0.5f)});
    // The index 0 is the place of the parameter pushed just above. Another parameter would need
    // its own index here and a value at the same place in the swap's value list.
    program->parameter_indices.emplace(tarnel::program::ParamId{7}, 0);
    return program;
}

std::shared_ptr<const tarnel::program::Program> streamed_clip_program(std::uint64_t block)
{
    using namespace tarnel_test;
    corvane_test::install_test_engine_kinds();
    const tarnel::ops::Operator clip(tarnel::ops::AudioOperator{tarnel::ops::StreamLoad{100, 0, 0},
                                                                base::Uuid{}, 0, 0, 64, 128, 48'000, false});
    // Held as a pointer to const void because the build context takes the address of such a
    // pointer, so this local must outlive the processor call below.
    const std::shared_ptr<const void> prefix = std::make_shared<wobrix::core::AudioBuffer>(1, 16);
    // The processor is made for this block size, and the program is built with the same one at the
    // end; the two must agree.
    const tarnel::run::EngineContext engine{block, 48'000.0f};
    auto processor = std::make_shared<const tarnel::run::Processor>(
        clip.processor(tarnel::run::BuildContext{engine, &prefix}));
    // The output types are read from the operator, so the stage's register types follow the clip
    // if its outputs change.
    std::vector<PortType> clip_outputs;
    for (std::uint64_t o = 0; o < clip.output_count(); ++o)
        clip_outputs.push_back(clip.output_port(o));
    const PortType f32 = atom(PrimitiveType::f32, Timing::stream, 1);
    const PortType i64 = atom(PrimitiveType::i64, Timing::stream, 1);
    HandProgram hand;
    // The clip's four outputs go to registers 0 to 3, of which 0 and 2 are returned. Between them
    // stands a constant 1, so the voice never reports itself inactive. The stage reads input 0
    // alone; the other three are only declared.
    hand.add(HandPipeline()
                 .inputs({f32, i64, i64, f32})
                 .outputs({f32, atom(PrimitiveType::i32, Timing::uniform, 1), f32})
                 .stage(process(processor, {input(0)}, registers({0, 1, 2, 3}), clip_outputs, 0))
                 .stage(ret({reg(0), constant<std::int32_t>({1}), reg(2)}))
                 .build());
    return std::make_shared<const tarnel::program::Program>(std::move(hand).build(block));
}

// The run state is laid out for one pipeline of the program passed in, so the test must have
// swapped in that same program under this id. The error box and failure reserve are allocated here
// as the audio thread cannot do it later.
RunnerCommand start_with_state(const tarnel::program::Program& program, std::uint64_t pipeline,
                               std::uint64_t program_id, std::uint64_t key)
{
    return RunnerCommand(VoiceCommand(voice_commands::Start{
        tarnel::run::RunState::create(program, program.pipeline(tarnel::program::PipelineIndex{pipeline})),
        {},
        pipeline,
        key,
        program_id,
        std::make_unique<tarnel::run::RunError>(),
        failure_reserve_for(program, tarnel::program::PipelineIndex{pipeline})}));
}

RunnerCommand swap_command(std::optional<std::uint64_t> previous, std::uint64_t program_id,
                           std::uint64_t generation, std::vector<KeptVoice> kept, std::size_t pipelines)
{
    SwapProgram swap;
    swap.previous = previous;
    // The one value matches the single parameter of the made program, by position.
    swap.program = RunnerProgram{make_program(pipelines), {AtomValue::f32(0.5f)}};
    swap.voice_tables = VoiceTables::with_random_keys();
    swap.kept = std::move(kept);
    swap.program_id = program_id;
    swap.generation = generation;
    return RunnerCommand(std::move(swap));
}

// Suited to programs of empty pipelines: the run state carries only its mark and is not laid out
// for a pipeline, and the failure reserve is left at its default.
RunnerCommand start_command(std::uint64_t pipeline, std::uint64_t program_id, std::uint64_t key,
                            std::vector<ParamOverride> overrides, std::size_t mark)
{
    return RunnerCommand(
        VoiceCommand(voice_commands::Start{marked_state(mark), std::move(overrides), pipeline, key,
                                           program_id, std::make_unique<tarnel::run::RunError>()}));
}

namespace
{

// Wraps twice, first as a voice command and then as a ring command. Taking the command by value
// and moving it lets commands that own memory pass through the same template.
template <class C> RunnerCommand wrap(C command)
{
    return RunnerCommand(VoiceCommand(std::move(command)));
}

} // namespace

RunnerCommand voice_command(voice_commands::Stop command)
{
    return wrap(command);
}
RunnerCommand voice_command(voice_commands::StopAll command)
{
    return wrap(command);
}
RunnerCommand voice_command(voice_commands::SetVoiceParam command)
{
    return wrap(command);
}
RunnerCommand voice_command(voice_commands::SetParam command)
{
    return wrap(command);
}
RunnerCommand voice_command(voice_commands::SetGain command)
{
    return wrap(command);
}
RunnerCommand voice_command(voice_commands::SetStreams command)
{
    // Moves the resolver on, so that this function keeps no share in its asset map.
    return wrap(std::move(command));
}
RunnerCommand voice_command(voice_commands::NoteOn command)
{
    // A note on carries a whole run state, which is moved here and not copied.
    return wrap(std::move(command));
}
RunnerCommand voice_command(voice_commands::NoteOff command)
{
    return wrap(command);
}
RunnerCommand voice_command(voice_commands::StandInNoteOn command)
{
    return wrap(command);
}
RunnerCommand voice_command(voice_commands::StandInNoteOff command)
{
    return wrap(command);
}
// The batch owns its list, and since a batch is itself a ring command, batches can be nested. The
// emptied list comes back through the retire ring.
RunnerCommand batch_command(std::vector<RunnerCommand> commands)
{
    return RunnerCommand(Batch{std::move(commands)});
}
// For swaps whose voice tables or tombstones the test sets up itself.
RunnerCommand swap_command(SwapProgram swap)
{
    return RunnerCommand(std::move(swap));
}

std::string describe(const RunnerUpdate& update)
{
    const auto number = [](std::uint64_t value) { return std::to_string(value); };
    if (const auto* voice = update.get_if<updates::VoiceEvent>())
    {
        // There is no default case: an event kind not listed here leaves the switch and ends up as
        // a kind number at the bottom.
        switch (voice->event)
        {
        case VoiceEventKind::started:
            // Starts from a std::string because two literals cannot be joined with a plus. A
            // preview voice with serial 1, pipeline 2 and key 6 reads "preview started 1 p2 k6".
            return std::string(voice->preview ? "preview " : "") + "started " + number(voice->serial) + " p" +
                   number(voice->pipeline) + " k" + number(voice->trigger_key);
        case VoiceEventKind::ended:
            return "ended " + number(voice->serial);
        case VoiceEventKind::failed:
            return "failed " + number(voice->serial);
        }
    }
    if (const auto* swapped = update.get_if<updates::ProgramSwapped>())
        return "swapped " + number(swapped->generation) + (swapped->counted ? " counted" : " uncounted");
    if (const auto* kept = update.get_if<updates::KeptNoVoice>())
        return "kept-none " + number(kept->generation);
    if (const auto* dropped = update.get_if<updates::EventsDropped>())
        return "dropped " + number(dropped->count);
    if (const auto* overflow = update.get_if<updates::RetireOverflow>())
        return "retire-overflow " + number(overflow->count);
    // A record without a text of its own still yields an entry, so an unexpected one makes a
    // sequence comparison fail instead of going unnoticed.
    return "kind " + number(update.kind());
}

// No updates give an empty list, which is how tests state that nothing was reported.
std::vector<std::string> describe(const std::vector<RunnerUpdate>& updates)
{
    std::vector<std::string> texts;
    for (const RunnerUpdate& update : updates)
        texts.push_back(describe(update));
    return texts;
}

std::vector<std::string> retired_kinds(const std::vector<RetiredValue>& values)
{
    // Indexed by the value's kind number, so the names must stay in the order of the retired
    // value's alternatives, and a new alternative needs a name at its own place.
    static const char* const names[] = {"program",   "voice",   "start", "batch",
                                        "overrides", "streams", "error"};
    std::vector<std::string> kinds;
    for (const RetiredValue& value : values)
        kinds.push_back(names[value.kind()]);
    return kinds;
}

} // namespace corvane::run::testing
