#pragma once
// A report handler over hand-made runtime records: an open run, a service link with its counters, a
// subscriber and a log sink that keep what they received, a hand-set wall clock, and a small program whose
// call chains the events resolve against.

#include "audio_runtime/src/runtime/report_handler.h"

#include "base/src/log.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace audio_runtime::runtime::testing
{

using corvane::run::RunnerUpdate;
namespace updates = corvane::run::updates;

struct LogLine
{
    base::log::Level level;
    std::string message;
    std::vector<std::pair<std::string, std::string>> fields;
};

class LineSink final : public base::log::Sink
{
public:
    // Info and above unless a case asks for more: the handler's debug lines (a swap's "program in use") are
    // for the edit benchmarks.
    bool enabled(base::log::Level level, std::string_view) const override { return level <= lowest; }
    void write(const base::log::Record& record) override;
    std::vector<std::string> messages() const;
    std::vector<LogLine> lines;
    base::log::Level lowest = base::log::Level::info;
};

// The instance a call stage of the fixture's program runs, and the clip it plays.
inline const corvane::document::InstanceId called_instance{
    base::Uuid({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})};
inline const ClipId called_clip{base::Uuid({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9})};
inline const ClipId voice_clip{base::Uuid({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7})};
inline const ClipId choice_clip{base::Uuid({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5})};

// Pipeline 0: stage 0 calls pipeline 1 (scope: the called instance), stage 1 emits an event (scope word 42),
// stage 2 runs an operator, stage 3 copies. Pipeline 1: stage 0 emits an event without scope. Pipeline 2 is a
// tombstone. Pipeline 0 is the voice clip's.
std::shared_ptr<corvane::run::BuildResolver>
make_resolver(std::vector<corvane::build::ProbeRecord> probes = {});

class HandlerFixture
{
public:
    static constexpr std::uint64_t run = 7;

    HandlerFixture();
    ~HandlerFixture();

    // Sends the resolver under generation `generation` and the swap that installs it.
    void install(std::shared_ptr<corvane::run::BuildResolver> resolver, std::uint64_t generation = 0);
    void handle(std::vector<RunnerUpdate> records, std::uint64_t batch_run = run);
    // Every update delivered so far, in order.
    std::vector<RuntimeUpdate> updates() const;
    std::vector<Reading> readings() const;

    std::shared_ptr<RuntimeShared> shared = std::make_shared<RuntimeShared>();
    WallInstant now = WallInstant(std::chrono::seconds(1000));
    ReportHandler handler;
    corvane::run::RunnerServiceLink link;
    std::vector<std::pair<std::uint64_t, std::vector<RuntimeUpdate>>> delivered;
    LineSink sink;
};

// A batch's records; update records move only, so no initializer list holds them.
template <class... Records> std::vector<RunnerUpdate> records(Records&&... record)
{
    std::vector<RunnerUpdate> list;
    list.reserve(sizeof...(record));
    (list.emplace_back(std::forward<Records>(record)), ...);
    return list;
}

RunnerUpdate timing(std::int64_t seconds, std::uint32_t nanoseconds = 0, std::uint64_t playback_seconds = 0);
RunnerUpdate started(VoiceId voice, std::uint64_t pipeline, bool preview = false);
RunnerUpdate ended(VoiceId voice);
// A failed voice whose pipeline failed on a missing input.
RunnerUpdate failed(VoiceId voice);
// An event of voice 1 emitted at pipeline 1 stage 0 under a call from pipeline 0 stage 0, segment [10, 30):
// its first part, with `words` of `element_type` when given.
updates::EventPart first_part(std::uint32_t event_id, std::optional<std::vector<std::uint32_t>> words = {},
                              std::uint8_t element_type = 2);

} // namespace audio_runtime::runtime::testing
