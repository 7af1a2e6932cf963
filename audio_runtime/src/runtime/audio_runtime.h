#pragma once
// The audio runtime: the audio loop with its worker, the runtime's run bookkeeping that the loop's start and
// stop keep, the report and stream-error callbacks, and what it keeps from build to build. Made and used on
// the back end's state thread; its callbacks run on the loop's worker.

#include "audio_runtime/src/runtime/report_handler.h"
#include "audio_runtime/src/runtime/set_build.h"
#include "corvane/src/run/contents.h"
#include "parvo/src/loop/audio_loop.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnel::compile
{
class ModuleCompiler;
}

namespace audio_runtime::runtime
{

// One changed program parameter value.
struct ParameterWrite
{
    std::uint64_t parameter_id = 0;
    corvane::run::AtomValue value = corvane::run::AtomValue::f32(0.0f);
};

class AudioRuntime final : public parvo::loop::RunBookkeeping
{
public:
    // The runtime with its loop, the loop's worker (started through `starter`) running and both callbacks
    // registered, and the engine's kinds installed for the programs it runs; no stream runs. A worker that
    // cannot be started fails the creation. `load_threads` bounds the threads of one contents load. The host
    // must outlive the runtime.
    static base::Result<std::unique_ptr<AudioRuntime>>
    create(parvo::host::Host& host, std::uint64_t load_threads,
           const corvane::run::ThreadStarter& starter = corvane::run::system_thread_starter());
    AudioRuntime(const AudioRuntime&) = delete;
    AudioRuntime& operator=(const AudioRuntime&) = delete;
    ~AudioRuntime();

    base::Result<std::uint64_t, parvo::output::AudioLoopError>
    start(const std::optional<std::string>& device_id, const parvo::output::SampleRateRequest& rate,
          std::uint32_t buffer_frames, const corvane::run::RunnerConfig& config)
    {
        return loop_->start(*this, device_id, rate, buffer_frames, config);
    }
    void stop() { loop_->stop(*this); }

    // Loads the build's audio, compiles its module for the running stream and sends the program, the
    // stream resolver and the engine's parameter values to the audio thread as one batch. State thread;
    // blocks while the audio loads and the module compiles. Returns the asset uses that failed to load.
    base::Result<LoadFailures, SetBuildError>
    set_build(const corvane::build::Build& build,
              std::unordered_map<std::uint64_t, corvane::run::AtomValue> parameter_values,
              const corvane::document::Document& document,
              std::shared_ptr<const corvane::run::AssetFileSystem> file_system);
    // set_build in two halves: everything up to the sending of the batch, then the sending.
    base::Result<PreparedBuild, SetBuildError>
    prepare_build(const corvane::build::Build& build,
                  std::unordered_map<std::uint64_t, corvane::run::AtomValue> parameter_values,
                  const corvane::document::Document& document,
                  std::shared_ptr<const corvane::run::AssetFileSystem> file_system);
    base::Result<LoadFailures, SetBuildError> send_build(PreparedBuild prepared);

    // Ends a preview note on the stand-in and on the clip's pipeline; true when every send was accepted,
    // false without a current build.
    bool preview_note_off(const ClipId& clip, std::uint32_t note_id);
    // The type of voice param `index` of the clip the voice plays: none for a voice the registry does not
    // hold or without a current build.
    corvane::run::VoiceParamType lookup_voice(VoiceId voice, std::uint64_t index);

    // One batch of SetParam commands in list order; sent without touching the ring when the list is empty.
    parvo::loop::SendResult send_parameter_writes(std::vector<ParameterWrite> writes);

    // Any thread but a callback of the runtime. Returns the subscriber's key.
    std::uint64_t subscribe(UpdateSubscriber subscriber);

    parvo::loop::AudioLoop& audio_loop() noexcept { return *loop_; }
    ResolverChannel& resolver_sender() noexcept { return shared_->resolvers; }
    RuntimeShared& shared() noexcept { return *shared_; }
    corvane::run::Contents& contents() noexcept { return contents_; }
    std::shared_ptr<const corvane::run::LiveBuild>& current_build() noexcept { return current_build_; }
    std::uint64_t buffer_size() const noexcept { return buffer_size_; }
    std::uint32_t stream_frames_reported() const noexcept { return stream_frames_reported_; }
    std::uint32_t stream_frames() const noexcept { return stream_frames_; }
    std::uint64_t next_run_number() const noexcept { return next_run_number_; }
    std::uint64_t next_generation() const noexcept { return next_generation_; }

    // The loop's bookkeeping, called by its start and stop.
    std::uint64_t open_run(corvane::run::RunnerServiceLink link) override;
    void start_failed() override;
    void stream_frames(std::optional<std::uint32_t> reported, std::uint64_t block_size) override;
    void stopped() override;

private:
    AudioRuntime(std::shared_ptr<RuntimeShared> shared, std::unique_ptr<parvo::loop::AudioLoop> loop,
                 std::uint64_t load_threads);

    std::shared_ptr<RuntimeShared> shared_;
    std::unique_ptr<tarnel::compile::ModuleCompiler> module_compiler_;
    // Declared before the contents and build it reads nothing of, and ended first of the members.
    std::unique_ptr<parvo::loop::AudioLoop> loop_;
    corvane::run::Contents contents_;
    std::shared_ptr<const corvane::run::LiveBuild> current_build_;
    std::uint64_t buffer_size_ = 512;
    std::uint64_t next_run_number_ = 0;
    std::uint64_t next_generation_ = 0;
    std::uint32_t stream_frames_reported_ = 0;
    std::uint32_t stream_frames_ = 0;
};

} // namespace audio_runtime::runtime
