// Taking a build: its audio loaded, its module compiled for the running stream, and the program sent to the
// audio thread together with its stream resolver and the engine's parameter values. State thread.

#include "audio_runtime/src/runtime/audio_runtime.h"

#include "corvane/src/build/build.h"
#include "corvane/src/document/document.h"
#include "corvane/src/run/kept_voices.h"
#include "corvane/src/run/voice_preparation.h"
#include "tarnel/src/compile/module_compiler.h"
#include "tarnel/src/program/program.h"

#include <algorithm>
#include <utility>
#include <variant>

namespace audio_runtime::runtime
{
namespace
{

// The buffers of the streamed uses that loaded, by address, each once.
corvane::run::StreamSources stream_sources(const corvane::run::LoadedContents& loaded)
{
    corvane::run::StreamSources sources;
    for (const auto& [use, buffer] : loaded.assets)
        if (std::holds_alternative<tarnel::ops::StreamLoad>(use.load_mode) && buffer)
            sources.push_back(buffer);
    std::sort(sources.begin(), sources.end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    return sources;
}

// The audio thread's own program: what running and swapping read, none of the compiler's side tables, so
// that nothing it holds is shared with the runtime's or the update callback's copy but immutable
// processors.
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
    runner.program = std::move(copy);
    return runner;
}

} // namespace

base::Result<LoadFailures, SetBuildError>
AudioRuntime::set_build(const corvane::build::Build& build,
                        std::unordered_map<std::uint64_t, corvane::run::AtomValue> parameter_values,
                        const corvane::document::Document& document,
                        std::shared_ptr<const corvane::run::AssetFileSystem> file_system)
{
    base::Result<PreparedBuild, SetBuildError> prepared =
        prepare_build(build, std::move(parameter_values), document, std::move(file_system));
    if (!prepared.ok())
        return base::fail(std::move(prepared).error());
    return send_build(std::move(*prepared));
}

base::Result<PreparedBuild, SetBuildError>
AudioRuntime::prepare_build(const corvane::build::Build& build,
                            std::unordered_map<std::uint64_t, corvane::run::AtomValue> parameter_values,
                            const corvane::document::Document& document,
                            std::shared_ptr<const corvane::run::AssetFileSystem> file_system)
{
    const std::optional<std::uint32_t> rate = loop_->sample_rate();
    if (!rate)
        return base::fail(SetBuildError{SetBuildError::Loop{parvo::loop::SendResult::not_running}});
    base::check(*rate > 0, messages::positive_rate);
    base::check(buffer_size_ != 0, messages::buffer_size_nonzero);

    auto module = std::make_shared<const tarnel::mir::MirModule>(build.module);
    corvane::run::LoadedContents loaded =
        contents_.load(*module, std::move(file_system), document.assets, *rate);
    base::Result<tarnel::program::Program, tarnel::compile::ModuleCompileError> compiled =
        module_compiler_->compile_module(
            *module, tarnel::compile::EngineSetting{buffer_size_, static_cast<float>(*rate)},
            loaded.bound_resources());
    if (!compiled.ok())
        return base::fail(SetBuildError{SetBuildError::Compile{
            std::move(loaded.failures),
            std::make_shared<const tarnel::compile::ModuleCompileError>(std::move(compiled).error())}});

    auto program = std::make_shared<const tarnel::program::Program>(std::move(*compiled));
    const std::uint64_t program_id = next_program_id.fetch_add(1, std::memory_order_relaxed);
    auto live = std::make_shared<const corvane::run::LiveBuild>(
        corvane::run::LiveBuild::from_build(build, module, program, stream_sources(loaded), program_id));
    auto resolver =
        std::make_shared<const corvane::run::BuildResolver>(corvane::run::BuildResolver::from_build(
            build, *live, corvane::run::collect_instance_clips(document)));

    PreparedBuild prepared;
    corvane::run::Batch& batch = prepared.batch;
    batch.commands.reserve(2 + parameter_values.size());
    if (loaded.resolver)
        batch.commands.emplace_back(corvane::run::VoiceCommand(
            corvane::run::voice_commands::SetStreams{std::move(*loaded.resolver)}));
    prepared.failures = std::move(loaded.failures);
    loaded = {};

    corvane::run::SwapProgram swap;
    swap.kept = corvane::run::KeptVoices::compute(current_build_.get(), *live);
    swap.voice_tables = corvane::run::runtime_voice_state(*live, *rate);
    swap.generation = next_generation_++;
    shared_->resolvers.send(swap.generation, std::move(resolver));
    if (current_build_)
        swap.previous = current_build_->program_id;
    swap.program = runner_program(*program);
    swap.program_id = program_id;
    batch.commands.emplace_back(std::move(swap));
    for (auto& [id, value] : parameter_values)
        batch.commands.emplace_back(
            corvane::run::VoiceCommand(corvane::run::voice_commands::SetParam{value, id}));
    parameter_values.clear();
    prepared.live = std::move(live);
    return prepared;
}

base::Result<LoadFailures, SetBuildError> AudioRuntime::send_build(PreparedBuild prepared)
{
    // One command, so that the audio thread applies the streams, the swap and the values between two
    // buffers. A refused batch dies in the send, on this thread.
    const parvo::loop::SendResult sent =
        loop_->send_command(corvane::run::RunnerCommand(std::move(prepared.batch)));
    if (sent != parvo::loop::SendResult::sent)
        return base::fail(SetBuildError{SetBuildError::Loop{sent}});
    current_build_ = std::move(prepared.live);
    return std::move(prepared.failures);
}

} // namespace audio_runtime::runtime
