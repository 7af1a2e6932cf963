#include "audio_runtime/src/runtime/audio_runtime.h"

#include "corvane/src/ops/kinds.h"
#include "tarnel/src/compile/module_compiler.h"

namespace audio_runtime::runtime
{

base::Result<std::unique_ptr<AudioRuntime>> AudioRuntime::create(parvo::host::Host& host,
                                                                 std::uint64_t load_threads,
                                                                 const corvane::run::ThreadStarter& starter)
{
    // The programs the runtime compiles and runs reach the engine's processors through the installed kinds.
    corvane::ops::install_engine_kinds();
    auto shared = std::make_shared<RuntimeShared>();
    base::Result<std::unique_ptr<parvo::loop::AudioLoop>> created =
        parvo::loop::AudioLoop::create(host, starter);
    if (!created)
        return base::fail(std::move(created).error());
    std::unique_ptr<parvo::loop::AudioLoop> loop = std::move(*created);
    // One handler serves both callbacks; the worker calls them one batch at a time.
    auto handler = std::make_shared<ReportHandler>(shared);
    loop->on_reports([handler](parvo::loop::ReportBatch& batch) { handler->handle_reports(batch); });
    loop->on_stream_errors([handler](const parvo::loop::StreamErrorBatch& batch)
                           { handler->handle_stream_errors(batch); });
    return std::unique_ptr<AudioRuntime>(new AudioRuntime(std::move(shared), std::move(loop), load_threads));
}

AudioRuntime::AudioRuntime(std::shared_ptr<RuntimeShared> shared,
                           std::unique_ptr<parvo::loop::AudioLoop> loop, std::uint64_t load_threads)
    : shared_(std::move(shared)), module_compiler_(std::make_unique<tarnel::compile::ModuleCompiler>()),
      loop_(std::move(loop)), contents_(load_threads)
{
}

AudioRuntime::~AudioRuntime()
{
    // The loop's end joins the worker, so no callback runs on after the runtime's fields are gone.
    loop_.reset();
}

parvo::loop::SendResult AudioRuntime::send_parameter_writes(std::vector<ParameterWrite> writes)
{
    if (!loop_->is_running())
        return parvo::loop::SendResult::not_running;
    corvane::run::Batch batch;
    batch.commands.reserve(writes.size());
    for (const ParameterWrite& write : writes)
        batch.commands.emplace_back(corvane::run::VoiceCommand(
            corvane::run::voice_commands::SetParam{write.value, write.parameter_id}));
    writes.clear();
    if (batch.commands.empty())
        return parvo::loop::SendResult::sent;
    return loop_->send_command(corvane::run::RunnerCommand(std::move(batch)));
}

std::uint64_t AudioRuntime::subscribe(UpdateSubscriber subscriber)
{
    Subscribers& subscribers = shared_->subscribers;
    std::lock_guard lock(subscribers.lock);
    subscribers.callbacks.emplace(subscribers.next_key, std::move(subscriber));
    return subscribers.next_key++;
}

std::uint64_t AudioRuntime::open_run(corvane::run::RunnerServiceLink link)
{
    const std::uint64_t run = next_run_number_++;
    {
        std::lock_guard lock(shared_->registry.lock);
        shared_->registry.running = 1;
        shared_->registry.run_number = run;
    }
    std::lock_guard lock(shared_->service_link.lock);
    shared_->service_link.link.reset();
    shared_->service_link.link.emplace(run, std::move(link));
    return run;
}

void AudioRuntime::start_failed()
{
    std::lock_guard lock(shared_->registry.lock);
    shared_->registry.running = 0;
}

void AudioRuntime::stream_frames(std::optional<std::uint32_t> reported, std::uint64_t block_size)
{
    stream_frames_reported_ = reported && *reported != 0 ? 1 : 0;
    stream_frames_ = reported.value_or(0);
    buffer_size_ = block_size;
}

void AudioRuntime::stopped()
{
    contents_.clear_loaded();
    current_build_.reset();
    std::lock_guard lock(shared_->registry.lock);
    shared_->registry.running = 0;
    shared_->registry.voices.clear();
}

} // namespace audio_runtime::runtime
