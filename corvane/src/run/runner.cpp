// Building the runner, and what every voice's life goes through: starting, ending, installing a program over
// the playing voices and publishing stream resolvers. Construction runs on the thread that starts the audio
// loop; the rest on the audio thread.

#include "corvane/src/run/runner.h"

#include "base/src/stop.h"
#include "corvane/src/run/messages.h"

#include <atomic>
#include <utility>

namespace corvane::run
{

Runner::Runner(std::uint32_t rate, const RunnerConfig& config, std::optional<UpdateLink> link,
               StreamPool pool)
    : streams_(std::move(pool)),
      stand_in_(stand_in_chunk_frames, stand_in_voice_count, static_cast<float>(rate)),
      seconds_per_frame_(1.0f / static_cast<float>(rate)), voice_tables_(VoiceTables::with_random_keys()),
      arena_(config.arena_bytes), extra_events_(config.extra_events),
      events_per_frame_(config.events_per_frame), event_buffer_size_(config.event_buffer_size),
      voice_params_(config.voice_params), link_(std::move(link)), rate_(rate)
{
    slots_.reserve(config.voice_slots);
    for (std::uint64_t i = 0; i < config.voice_slots; ++i)
        slots_.push_back(new_voice_slot(config.voice_params));
    arena_size_after_reset_ = arena_.capacity_bytes();
}

Runner Runner::create(std::uint32_t rate, const RunnerConfig& config, std::optional<UpdateLink> link,
                      StreamPool pool)
{
    if (link && link->lifecycle_room != config.voice_slots)
        base::fatal_stopf(messages::lifecycle_room, static_cast<unsigned long long>(link->lifecycle_room),
                          static_cast<unsigned long long>(config.voice_slots));
    base::check(pool.lanes().size() == config.stream_lanes, messages::pool_lanes);
    return Runner(rate, config, std::move(link), std::move(pool));
}

Runner Runner::create(std::uint32_t rate, const RunnerConfig& config, std::optional<UpdateLink> link)
{
    if (link && link->lifecycle_room != config.voice_slots)
        base::fatal_stopf(messages::lifecycle_room, static_cast<unsigned long long>(link->lifecycle_room),
                          static_cast<unsigned long long>(config.voice_slots));
    return create(rate, config, std::move(link), StreamPool::spawn_workers(config.stream_lanes));
}

Runner::Runner(Runner&&) noexcept = default;
Runner::~Runner() = default;

std::optional<std::size_t> Runner::start_voice(std::uint64_t pipeline, tarnel::run::RunState&& run_state,
                                               std::unique_ptr<tarnel::run::RunError>&& error_box,
                                               std::unique_ptr<tarnel::run::FailureReserve>&& failure_reserve,
                                               std::uint64_t trigger_key,
                                               std::span<const ParamOverride> overrides, bool preview,
                                               RetireSink& retire) noexcept
{
    // Acquire: pairs with the update callback's release add, after it read the reports it counts.
    const std::uint64_t outstanding =
        link_ ? ended_reports_sent_ - link_->lifecycle_consumed->load(std::memory_order_acquire) : 0;
    std::optional<std::size_t> free;
    if (playing_voices_ + outstanding < slots_.size())
        for (std::size_t i = 0; i < slots_.size() && !free; ++i)
            if (!slots_[i].voice)
                free = i;
    if (!free)
    {
        retire.retire(
            retired::UnusedStart{std::move(run_state), std::move(error_box), std::move(failure_reserve)});
        return std::nullopt;
    }

    VoiceSlot& slot = slots_[*free];
    const VoiceId serial = next_serial_++; // wraps
    const auto defaults = voice_tables_.default_params.find(pipeline);
    for (std::size_t j = 0; j < slot.voice_params.size(); ++j)
        slot.voice_params[j] = defaults != voice_tables_.default_params.end() && j < defaults->second.size()
                                   ? defaults->second[j]
                                   : AtomValue::f32(0.0f);
    for (const ParamOverride& entry : overrides) // a later pair wins
        if (entry.index < slot.voice_params.size())
            slot.voice_params[entry.index] = entry.value;
    const auto body = voice_tables_.body_lengths.find(pipeline);
    slot.events.clear();
    slot.held_notes.clear();
    slot.voice.emplace(Voice{std::move(run_state), pipeline,
                             body != voice_tables_.body_lengths.end() ? body->second : 0, trigger_key, serial,
                             preview, std::move(error_box), std::move(failure_reserve)});
    ++playing_voices_;
    return free;
}

void Runner::end_voice(std::size_t slot, LoopReports& reports, UpdateProducer& link,
                       RetireSink& retire) noexcept
{
    VoiceSlot& ending = slots_[slot];
    const VoiceId serial = ending.voice->serial;
    retired::EndedVoice ended{std::move(*ending.voice)};
    ending.voice.reset(); // the moved-from voice owns nothing
    streams_.release_voice(slot);
    retire.retire(std::move(ended));
    reports.flush_swap_report_ahead(link, retire);
    push_update(link, updates::VoiceEvent{VoiceEventKind::ended, false, serial, 0, 0, nullptr}, retire);
    --playing_voices_;
    ++ended_reports_sent_;
}

void Runner::install_program(SwapProgram& swap, LoopReports& reports, UpdateProducer& link,
                             RetireSink& retire) noexcept
{
    for (std::size_t i = 0; i < slots_.size(); ++i)
    {
        if (!slots_[i].voice)
            continue;
        Voice& voice = *slots_[i].voice;
        if (voice.pipeline < swap.kept.size() && swap.kept[voice.pipeline].keep == 1)
            voice.pipeline = swap.kept[voice.pipeline].pipeline; // state, params, events and notes stay
        else
            end_voice(i, reports, link, retire);
    }
    streams_.retain_sources(swap.voice_tables.stream_sources);
    // Moved out before the new ones move in, so that no assignment below frees anything.
    retire.retire(retired::OldProgram{std::move(program_), std::move(voice_tables_), std::move(swap.kept)});
    program_ = std::move(swap.program);
    voice_tables_ = std::move(swap.voice_tables);
}

bool Runner::try_publish_streams(RetireSink& retire) noexcept
{
    if (!pending_streams_)
        return true;
    if (!streams_.pool().try_install_resolver_rt(*pending_streams_))
        return false;
    // The pending resolver now holds the one the pool had.
    wobrix::io::stream::pool::StreamResolver replaced = std::move(*pending_streams_);
    pending_streams_.reset();
    if (replaced.file_system || replaced.assets || replaced.conversions)
        retire.retire(retired::OldStreams{std::move(replaced)});
    return true;
}

} // namespace corvane::run
