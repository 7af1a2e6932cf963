// Taking a build: its audio loaded, its module compiled for the running stream, and the program sent to the
// audio thread together with its stream resolver and the engine's parameter values. State thread.

#include "audio_runtime/src/runtime/audio_runtime.h"
#include "audio_runtime/src/runtime/build_batch.h"

#include "base/src/log.h"
#include "corvane/src/build/build.h"
#include "corvane/src/document/document.h"
#include "tarnel/src/compile/module_compiler.h"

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
    // The stages of an edit's way to the sound, for the edit-to-sound benchmark: the audio loaded and the
    // module compiled, then the batch in the audio thread's ring.
    base::log::debug(log_target, "build prepared");
    base::Result<LoadFailures, SetBuildError> sent = send_build(std::move(*prepared));
    if (sent.ok() && base::log::enabled(base::log::Level::debug, log_target))
        base::log::debug(log_target, "build handed over", {{"generation", next_generation_ - 1}});
    return sent;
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

    // Resolver first: it is in the channel before the swap can reach the audio thread.
    const std::uint64_t generation = next_generation_++;
    shared_->resolvers.send(generation, std::move(resolver));
    return assemble_build(std::move(live), current_build_.get(), std::move(loaded.resolver),
                          std::move(loaded.failures), std::move(parameter_values), *rate, generation);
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
