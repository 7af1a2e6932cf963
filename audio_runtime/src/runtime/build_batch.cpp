// The batch that installs a compiled build. State thread.

#include "audio_runtime/src/runtime/build_batch.h"

#include "corvane/src/run/kept_voices.h"
#include "corvane/src/run/live_build.h"
#include "corvane/src/run/voice_preparation.h"
#include "tarnel/src/program/program.h"
#include "tarnel/src/run/plan.h"

#include <utility>

namespace audio_runtime::runtime
{
namespace
{

// The audio thread's own program: what running and swapping read, none of the compiler's side tables, so
// that nothing it holds is shared with the runtime's or the update callback's copy but immutable
// processors; with its execution plan.
corvane::run::RunnerProgram runner_program(const tarnel::program::Program& program)
{
    auto copy = std::make_shared<tarnel::program::Program>();
    copy->pipelines = program.pipelines;
    copy->parameters = program.parameters;
    copy->parameter_indices = program.parameter_indices;
    copy->call_depths = program.call_depths;
    copy->max_block_size = program.max_block_size;
    corvane::run::RunnerProgram runner;
    runner.parameter_values.reserve(program.parameters.size());
    for (const tarnel::program::ProgramParameter& parameter : program.parameters)
        runner.parameter_values.push_back(parameter.default_value);
    runner.plan = std::make_shared<const tarnel::run::ExecutionPlan>(*copy);
    runner.program = std::move(copy);
    runner.attached_plan = tarnel::run::AttachedPlan::attach(runner.plan.get(), *runner.program);
    return runner;
}

} // namespace

PreparedBuild assemble_build(std::shared_ptr<const corvane::run::LiveBuild> live,
                             const corvane::run::LiveBuild* current,
                             std::optional<wobrix::io::stream::pool::StreamResolver> resolver,
                             LoadFailures failures,
                             std::unordered_map<std::uint64_t, corvane::run::AtomValue> parameter_values,
                             std::uint32_t rate, std::uint64_t generation)
{
    PreparedBuild prepared;
    corvane::run::Batch& batch = prepared.batch;
    batch.commands.reserve(2 + parameter_values.size());
    if (resolver)
        batch.commands.emplace_back(
            corvane::run::VoiceCommand(corvane::run::voice_commands::SetStreams{std::move(*resolver)}));

    corvane::run::SwapProgram swap;
    swap.kept = corvane::run::KeptVoices::compute(current, *live);
    swap.voice_tables = corvane::run::runtime_voice_state(*live, rate);
    swap.generation = generation;
    if (current != nullptr)
        swap.previous = current->program_id;
    swap.program = runner_program(*live->program);
    swap.program_id = live->program_id;
    batch.commands.emplace_back(std::move(swap));
    for (auto& [id, value] : parameter_values)
        batch.commands.emplace_back(
            corvane::run::VoiceCommand(corvane::run::voice_commands::SetParam{value, id}));
    parameter_values.clear();

    prepared.live = std::move(live);
    prepared.failures = std::move(failures);
    return prepared;
}

} // namespace audio_runtime::runtime
