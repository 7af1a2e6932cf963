/*
 * Turns the audio loop's batches of records into subscriber updates, and stream errors into log
 * lines and, after a stop, the end of the run's voices. handle_reports credits a batch, only logs
 * from it when its run is no longer live, and otherwise walks the records in order, because later
 * ones lean on earlier ones: a swap installs the resolver, a block's time sets timing_, and a
 * completed event is then resolved and dated with both. The anchor, timing, resolver and
 * half-built event last from batch to batch. The registry's voice-to-clip entries are shared with
 * other threads, so they are read and changed under its lock.
 */
#include "audio_runtime/src/runtime/report_handler.h"

#include "base/src/log.h"
#include "base/src/stop.h"
#include "tarnel/src/run/error.h"

#include <algorithm>
#include <limits>
#include <string>

namespace audio_runtime::runtime
{

using corvane::run::BlockTiming;
using corvane::run::RunnerUpdate;
using corvane::run::VoiceEventKind;
namespace updates = corvane::run::updates;

namespace
{

using Nanos = __int128;
constexpr Nanos nanos_per_second = 1'000'000'000;
// Event ids from here up to first_note_activity_id, less this base, index the build's probe list;
// ids from first_note_activity_id on index the same list from their own base.
constexpr std::uint64_t first_probe_id = 1024;
constexpr std::uint64_t first_note_activity_id = std::uint64_t{1} << 24;
constexpr std::uint8_t choice_core_kind = 3;

Nanos nanos(std::int64_t seconds, std::uint32_t nanoseconds) noexcept
{
    // Seconds are widened before the multiplication. The largest 64-bit second count times a
    // billion is about 9.2e27, far beyond 64 bits but well within the 128-bit type, so this can't
    // overflow.
    return Nanos{seconds} * nanos_per_second + nanoseconds;
}

Nanos nanos(const StreamInstant& instant) noexcept
{
    return nanos(instant.seconds, instant.nanoseconds);
}

Nanos nanos(WallInstant instant) noexcept
{
    // One clock tick is taken as one nanosecond, here and in wall_instant; a wall clock with
    // another tick length would break all the time arithmetic below.
    return instant.time_since_epoch().count();
}

// Stops when the instant leaves the clock's range.
WallInstant wall_instant(Nanos value)
{
    // The range is compared in 128 bits ahead of the narrowing cast, which would otherwise cut off
    // the high bits and give a plausible but wrong instant.
    if (value > std::numeric_limits<WallClock::rep>::max() ||
        value < std::numeric_limits<WallClock::rep>::min())
        base::fatal_stop(messages::instant_overflow);
    return WallInstant(WallClock::duration(static_cast<WallClock::rep>(value)));
}

void log_count(std::string_view before, std::uint64_t count, std::string_view after)
{
    base::log::warn(log_target, std::string(before) + std::to_string(count) + std::string(after));
}

void log_events_dropped(std::uint64_t count)
{
    log_count("audio loop event room was full: ", count, " events and reports dropped");
}

void log_retire_overflow(std::uint64_t count)
{
    log_count("audio loop retire queue was full: ", count, " values waited on the audio thread");
}

std::string failed_voice_text(const updates::VoiceEvent& event)
{
    // A failure without an error gives an empty text, so it is still logged or reported.
    return event.error ? voice_error_text(*event.error) : std::string();
}

void deliver(Subscribers& subscribers, std::uint64_t run, const std::vector<RuntimeUpdate>& list)
{
    // The lock is held while the callbacks run, in ascending key order. A callback that takes this
    // same lock again, which is not recursive, would deadlock, and a slow one holds up whoever
    // wants to subscribe.
    std::lock_guard lock(subscribers.lock);
    for (auto& [key, callback] : subscribers.callbacks)
        callback(run, list);
}

// The reading kind of each probe kind.
constexpr std::uint8_t reading_kinds[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 1, 2, 3, 13, 14, 15, 16, 17, 18};

// The values of probe kind `kind` from the payload, or none when the payload has the wrong form.
std::optional<ReadingValues> probe_values(const corvane::run::BuildResolver& resolver,
                                          const corvane::build::ProbeRecord& probe,
                                          const AssembledEvent& event)
{
    const auto* floats = std::get_if<EventPayload::Floats>(&event.payload);
    const auto* integers = std::get_if<EventPayload::Integers>(&event.payload);
    const auto* bools = std::get_if<EventPayload::Bools>(&event.payload);
    const auto* lanes = std::get_if<NoteActivityLanes>(&event.payload);
    ReadingValues values;
    switch (probe.kind)
    {
    case 0:
    case 1:
    case 2:
        // These kinds need exactly two floats; a list of one or three gives no reading.
        if (!floats || floats->size() != 2)
            return std::nullopt;
        values.floats = *floats;
        return values;
    case 3:
    case 6:
    case 7:
        if (!integers || integers->empty())
            return std::nullopt;
        values.integer = integers->front();
        // A negative integer is still passed on, with the flag false to mark it.
        values.flag = values.integer >= 0;
        return values;
    case 8:
        if (!integers || integers->empty())
            return std::nullopt;
        values.integer = integers->front();
        // Only the smallest 32-bit integer clears the flag here, so -1 counts as a value, unlike
        // in the kinds above.
        values.flag = values.integer != std::numeric_limits<std::int32_t>::min();
        return values;
    case 4:
        if (!bools || bools->empty())
            return std::nullopt;
        values.flag = bools->front() != 0;
        return values;
    case 5:
    {
        if (!integers || integers->empty())
            return std::nullopt;
        const auto symbols = resolver.core_symbols.find(probe.clip);
        if (symbols == resolver.core_symbols.end())
            base::fatal_stop(messages::missing_symbols);
        // option_count is only used once the symbols are known to be of the kind that case 5
        // expects.
        base::check(symbols->second.kind == choice_core_kind, messages::wrong_symbols);
        const std::int64_t count = symbols->second.option_count;
        const std::int32_t value = integers->front();
        // Clamps to the last option but leaves negatives alone. With 4 options, 9 becomes 3 with
        // the flag true, while -1 stays -1 with the flag false. With no options the value passes
        // unclamped, since count - 1 would be -1, and the flag is false.
        values.integer =
            count > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(value, count - 1)) : value;
        values.flag = value >= 0 && count > 0;
        return values;
    }
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    {
        // Unlike the other float kinds, these accept an empty list, which copy_report_payload also
        // gives for an empty bool or integer payload.
        std::optional<std::vector<float>> list = copy_report_payload(event);
        if (!list)
            return std::nullopt;
        values.floats = std::move(*list);
        return values;
    }
    case 15:
        if (!floats || floats->empty())
            return std::nullopt;
        // Further floats are ignored, so the reading has a list of exactly one.
        values.floats = {floats->front()};
        return values;
    case 16:
    case 17:
    case 18:
        if (!lanes)
            return std::nullopt;
        values.lanes = *lanes;
        return values;
    default:
        return std::nullopt;
    }
}

} // namespace

void ResolverChannel::send(std::uint64_t generation, SharedResolver resolver)
{
    std::lock_guard lock(lock_);
    // Messages leave in the order they were sent. install_resolver relies on this when it takes
    // every message ahead of the wanted generation as an older one.
    queue_.emplace_back(generation, std::move(resolver));
}

std::optional<std::pair<std::uint64_t, SharedResolver>> ResolverChannel::try_receive()
{
    std::lock_guard lock(lock_);
    if (queue_.empty())
        return std::nullopt;
    auto message = std::move(queue_.front());
    queue_.pop_front();
    return message;
}

std::string voice_error_text(const tarnel::run::RunError& error)
{
    std::string text = tarnel::run::text(error);
    // Follows the chain of PipelineFailed errors by pointer, adding each inner text, and ends at
    // the first error of another type or without an inner one. Two wrappers around a cause read
    // "outer: middle: cause".
    for (const tarnel::run::RunError* at = &error;;)
    {
        const auto* failed = at->get_if<tarnel::run::errors::PipelineFailed>();
        if (!failed || !failed->error)
            return text;
        at = failed->error.get();
        text += ": " + tarnel::run::text(*at);
    }
}

ReportHandler::ReportHandler(std::shared_ptr<RuntimeShared> shared, Clock now)
    : shared_(std::move(shared)), now_(std::move(now))
{
}

void ReportHandler::credit(const parvo::loop::ReportBatch& batch)
{
    // Held until the counters are raised, so the link can't be replaced by another run's between
    // the run check and the additions.
    std::lock_guard lock(shared_->service_link.lock);
    const auto& slot = shared_->service_link.link;
    if (!slot || slot->first != batch.run_number)
        return;
    std::uint64_t events = 0;
    std::uint64_t lifecycle = 0;
    for (const RunnerUpdate& record : batch.reports)
    {
        // Of the voice events only the ended ones are credited, and to the lifecycle count;
        // started and failed ones add to neither. A swap counts as an event only when marked so,
        // and every other record, block times and drop notices included, counts as one.
        if (const auto* voice = record.get_if<updates::VoiceEvent>())
            lifecycle += voice->event == VoiceEventKind::ended ? 1 : 0;
        else if (const auto* swapped = record.get_if<updates::ProgramSwapped>())
            events += swapped->counted ? 1 : 0;
        else
            ++events;
    }
    slot->second.events_consumed->fetch_add(events, std::memory_order_release);
    slot->second.lifecycle_consumed->fetch_add(lifecycle, std::memory_order_release);
}

void ReportHandler::update_anchor(const BlockTiming& timing, std::uint64_t run, WallInstant now)
{
    const StreamInstant callback{timing.callback_seconds, timing.callback_nanoseconds};
    if (anchor_)
    {
        // A callback earlier than the anchor's counts as no time elapsed, so the prediction never
        // falls before the anchor's wall time.
        const Nanos elapsed = std::max<Nanos>(nanos(callback) - nanos(anchor_->stream), 0);
        // Predicts when this callback should be handled, with a thousandth of the elapsed time as
        // slack. With an anchor at wall 100 s and a callback 10 s later on the stream clock, the
        // prediction is 110.010 s: a batch handled at 110.020 s came late and keeps the old
        // anchor, one handled at 110.005 s replaces it. Handling delays thus don't push event
        // times later, while the slack lets the anchor move when the two clocks drift apart.
        const Nanos predicted = nanos(wall_instant(nanos(anchor_->wall) + elapsed)) + elapsed / 1000;
        if (wall_instant(predicted) < now)
            return;
    }
    anchor_ = ClockAnchor{callback, run, now};
}

void ReportHandler::install_resolver(std::uint64_t generation, std::uint64_t run)
{
    for (;;)
    {
        auto message = shared_->resolvers.try_receive();
        if (!message)
            base::fatal_stop(messages::resolver_before_program);
        // Resolvers of older generations are dropped on the way: with 3, 4 and 5 queued, a swap to
        // 5 discards 3 and 4. A newer one at the front means the wanted one can't follow, so the
        // check below fails.
        if (message->first == generation)
        {
            resolver_ = std::move(message->second);
            // handle_reports compares this with the batch's run, so a resolver left from an
            // earlier run is never used for a later one.
            resolver_run_ = run;
            return;
        }
        base::check(message->first < generation, messages::swaps_in_order);
    }
}

WallInstant ReportHandler::event_time(const AssembledEvent& event) const
{
    // handle_reports sets the anchor before it walks the batch, but timing_ only when the walk
    // reaches a block's time, so a run's first time must stand ahead of the first event to be
    // dated.
    if (!anchor_ || !timing_)
        base::fatal_stop(messages::timing_before_events);
    const std::uint64_t end = event.place[3];
    // The segment end is exclusive, so the event is dated by its last frame: an end of 512 asks
    // for frame 511. An end of 0 stays 0 rather than wrapping around.
    const corvane::run::PlaybackInstant heard =
        corvane::run::RunnerAudioLoop::instant_ahead(*timing_, end == 0 ? 0 : end - 1);
    const Nanos stream = Nanos{heard.seconds} * nanos_per_second + heard.nanoseconds;
    // The difference is signed, so an event heard before the anchor's callback gets a wall time
    // before the anchor's.
    return wall_instant(nanos(anchor_->wall) + (stream - nanos(anchor_->stream)));
}

// How long before `now` the callback of the block at stream position `frame` ran: the callback instant of the
// latest block's time on the anchor's wall clock, moved back by the frames between the two blocks.
std::optional<WallClock::duration> ReportHandler::block_age(std::uint64_t frame, WallInstant now) const
{
    // The last test also keeps the unsigned subtraction below from wrapping, and the rate test
    // prevents a division by zero.
    if (!anchor_ || !timing_ || timing_->rate == 0 || timing_->frame_position < frame)
        return std::nullopt;
    const Nanos latest = nanos(timing_->callback_seconds, timing_->callback_nanoseconds);
    // At 48000 frames a second, a latest block at frame 96000 and a wanted frame of 72000 lie
    // 24000 frames apart, which puts the wanted block half a second earlier.
    const Nanos block =
        latest - Nanos{timing_->frame_position - frame} * nanos_per_second / Nanos{timing_->rate};
    return WallClock::duration(
        static_cast<WallClock::rep>(nanos(now) - (nanos(anchor_->wall) + block - nanos(anchor_->stream))));
}

// The last stage of an edit's way to the sound, for the edit-to-sound benchmark: the block that first played
// the new program, and how long before this line it ran (none when no block's time came to tell).
void ReportHandler::log_swap(WallInstant now)
{
    // The caller must have checked that a swap line is waiting. It is copied and cleared first, so
    // each swap is logged once.
    const SwapLine line = *swap_line_;
    swap_line_.reset();
    if (const std::optional<WallClock::duration> age = block_age(line.frame, now))
        base::log::debug(
            log_target, "program in use",
            {{"generation", line.generation},
             {"frame", line.frame},
             {"block_age_us", std::chrono::duration_cast<std::chrono::microseconds>(*age).count()}});
    else
        base::log::debug(log_target, "program in use",
                         {{"generation", line.generation}, {"frame", line.frame}});
}

std::optional<Reading> ReportHandler::convert(const AssembledEvent& event)
{
    // The caller makes sure that a resolver is installed and belongs to the batch's run.
    const corvane::run::BuildResolver& resolver = *resolver_;
    Reading reading;
    const std::uint64_t id = event.event_id;
    if (id < 6)
    {
        std::optional<std::vector<ScopeEntry>> scope = resolve_call_chain(*resolver.program, event);
        if (!scope)
            return std::nullopt;
        if (!scope->empty())
        {
            // The innermost scope entry decides the clip; an event outside any scope takes the
            // clip of its voice from the registry instead.
            const auto clip = resolver.instance_clips.find(
                corvane::document::InstanceId{base::Uuid(scope->back().identifier)});
            if (clip == resolver.instance_clips.end())
                return std::nullopt;
            reading.clip = clip->second;
        }
        else
        {
            std::lock_guard lock(shared_->registry.lock);
            // The entry exists only between the voice's started and ended records, so an event
            // that comes after the end gives no reading.
            const auto clip = shared_->registry.voices.find(event.voice);
            if (clip == shared_->registry.voices.end())
                return std::nullopt;
            reading.clip = clip->second;
        }
        // Ids 0 to 2 give kind 19, 3 and 4 give 24, and 5 gives 21. The payload is not read for
        // these, so the reading's values and probe keep their defaults.
        reading.kind = id <= 2 ? 19 : id <= 4 ? 24 : 21;
        reading.scope = std::move(*scope);
    }
    else if (id < first_probe_id)
        return std::nullopt;
    else
    {
        // Id 1027 gives probe 3, and so does 16777219, three past the second base. The bounds
        // check below then rejects numbers beyond this build's list.
        const std::uint64_t number =
            id < first_note_activity_id ? id - first_probe_id : id - first_note_activity_id;
        if (number >= resolver.probes.size() || std::holds_alternative<EventPayload::None>(event.payload))
            return std::nullopt;
        std::optional<std::vector<ScopeEntry>> scope = resolve_call_chain(*resolver.program, event);
        if (!scope)
            return std::nullopt;
        const corvane::build::ProbeRecord& probe = resolver.probes[static_cast<std::size_t>(number)];
        // Keeps a kind without an entry from reading past the end of reading_kinds.
        if (probe.kind >= std::size(reading_kinds))
            return std::nullopt;
        std::optional<ReadingValues> values = probe_values(resolver, probe, event);
        if (!values)
            return std::nullopt;
        reading.kind = reading_kinds[probe.kind];
        reading.values = std::move(*values);
        reading.scope = std::move(*scope);
        reading.clip = probe.clip;
        reading.probe = probe;
    }
    reading.time = event_time(event);
    reading.frames = event.place[3] > event.place[2] ? event.place[3] - event.place[2] : 0;
    reading.voice = event.voice;
    return reading;
}

void ReportHandler::handle_reports(parvo::loop::ReportBatch& batch)
{
    const std::uint64_t run = batch.run_number;
    // Comes before the live check and the subscribers' callbacks, so a stopped run's batch is
    // still credited while its link is in place, and slow callbacks don't delay the credit.
    credit(batch);
    std::size_t subscribers = 0;
    {
        std::lock_guard lock(shared_->subscribers.lock);
        subscribers = shared_->subscribers.callbacks.size();
    }
    bool live = false;
    {
        std::lock_guard lock(shared_->registry.lock);
        live = shared_->registry.runs(run);
    }
    if (!live)
    {
        // Nothing else is touched for a stopped run. A swap skipped here leaves its resolver
        // queued, and install_resolver discards it once a later generation is wanted.
        for (const RunnerUpdate& record : batch.reports)
        {
            if (const auto* voice = record.get_if<updates::VoiceEvent>();
                voice && voice->event == VoiceEventKind::failed)
                base::log::warn(log_target, "voice " + std::to_string(voice->serial) +
                                                " of a stopped run failed: " + failed_voice_text(*voice));
            else if (const auto* dropped = record.get_if<updates::EventsDropped>())
                log_events_dropped(dropped->count);
            else if (const auto* overflow = record.get_if<updates::RetireOverflow>())
                log_retire_overflow(overflow->count);
        }
        return;
    }

    const WallInstant now = now_();
    // Stream times of another run can't be compared with this one's, so both the anchor and the
    // block time start afresh.
    if (anchor_ && anchor_->run != run)
    {
        anchor_.reset();
        timing_.reset();
    }
    // Only the batch's newest block time is weighed against `now`, as it is the one closest to the
    // moment of handling. This happens before the walk, so the events below find an anchor.
    for (auto record = batch.reports.rbegin(); record != batch.reports.rend(); ++record)
        if (const auto* timing = record->get_if<BlockTiming>())
        {
            update_anchor(*timing, run, now);
            break;
        }

    std::vector<RuntimeUpdate> list;
    list.reserve(batch.reports.size()); // each record gives at most one update
    for (RunnerUpdate& record : batch.reports)
    {
        if (const auto* part = record.get_if<updates::EventPart>())
        {
            // Parts are fed in even with no subscriber or resolver, because an event may span
            // batches and skipping a part would break the sequence.
            std::optional<AssembledEvent> event = assembly_.push_part(*part);
            if (event && subscribers > 0 && resolver_ && resolver_run_ == run)
                if (std::optional<Reading> reading = convert(*event))
                    list.emplace_back(std::move(*reading));
        }
        else if (const auto* dropped = record.get_if<updates::EventsDropped>())
            log_events_dropped(dropped->count);
        else if (const auto* overflow = record.get_if<updates::RetireOverflow>())
            log_retire_overflow(overflow->count);
        else if (const auto* swapped = record.get_if<updates::ProgramSwapped>())
        {
            install_resolver(swapped->generation, run);
            // The swap's line waits for the time of its block, which the audio thread sends with the block's
            // first event, after the swap, in the same batch; a report the full event room held back comes
            // after a later block's.
            if (!base::log::enabled(base::log::Level::debug, log_target))
                continue;
            // A second swap before the first one's block time arrived: the waiting line goes out
            // now, since there is room for only one.
            if (swap_line_)
                log_swap(now);
            swap_line_ = SwapLine{swapped->generation, swapped->frame};
            if (timing_ && timing_->frame_position >= swapped->frame)
                log_swap(now);
        }
        else if (const auto* kept = record.get_if<updates::KeptNoVoice>())
            base::log::error(log_target,
                             "the build of generation " + std::to_string(kept->generation) +
                                 " replaced a program the audio loop didn't hold, so it kept no voice");
        else if (const auto* timing = record.get_if<BlockTiming>())
        {
            // Set in record order, so each event is dated from the last block time that came ahead
            // of it rather than from the batch's newest.
            timing_ = *timing;
            if (swap_line_ && timing->frame_position >= swap_line_->frame)
                log_swap(now);
        }
        else if (const auto* voice = record.get_if<updates::VoiceEvent>())
        {
            if (voice->event == VoiceEventKind::started)
            {
                if (!resolver_ || resolver_run_ != run)
                    continue;
                const std::optional<ClipId> clip = resolver_->clip_pipelines.clip_of(
                    tarnel::program::PipelineIndex{static_cast<std::size_t>(voice->pipeline)});
                if (!clip)
                    continue;
                {
                    std::lock_guard lock(shared_->registry.lock);
                    // Checked again because another thread may have stopped the run since the
                    // check at the top; without it, a voice of the old run could enter the
                    // registry of the next.
                    if (shared_->registry.runs(run))
                        shared_->registry.voices.insert_or_assign(voice->serial, *clip);
                }
                if (subscribers > 0)
                    list.emplace_back(
                        VoiceStarted{voice->serial, *clip, static_cast<std::uint8_t>(voice->preview)});
            }
            else if (voice->event == VoiceEventKind::ended)
            {
                {
                    std::lock_guard lock(shared_->registry.lock);
                    if (shared_->registry.runs(run))
                        shared_->registry.voices.erase(voice->serial);
                }
                if (subscribers > 0)
                    list.emplace_back(VoiceEnded{voice->serial});
            }
            else if (subscribers > 0)
            {
                std::optional<ClipId> clip;
                {
                    std::lock_guard lock(shared_->registry.lock);
                    // The entry is only read here, not erased; removal is left to the ended
                    // record.
                    const auto found = shared_->registry.voices.find(voice->serial);
                    if (found != shared_->registry.voices.end())
                        clip = found->second;
                }
                list.emplace_back(VoiceFailed{failed_voice_text(*voice), voice->serial, clip});
            }
        }
    }
    // A block without events sends no time: its swap's line goes without an age rather than wait.
    if (swap_line_)
        log_swap(now);
    if (!list.empty())
        deliver(shared_->subscribers, run, list);
}

void ReportHandler::handle_stream_errors(const parvo::loop::StreamErrorBatch& batch)
{
    using parvo::host::PlatformErrorKind;
    using parvo::output::AudioStreamError;
    if (batch.dropped > 0)
        base::log::warn(log_target, "audio stream errors dropped: " + std::to_string(batch.dropped));
    for (const parvo::host::PlatformError& error : batch.errors)
    {
        if (error.kind() == PlatformErrorKind::device_changed)
            base::log::info(log_target, "audio stream: " + std::string(error.text()));
        else
            base::log::warn(log_target, "audio stream error: " + std::string(error.text()));
    }
    if (batch.stopped == 0)
        return;
    // The fallback below takes the last error, which an empty list doesn't have.
    base::check(!batch.errors.empty(), messages::stop_has_error);
    // Starts as the last error's text and is replaced by the first error of one of the two device
    // kinds, if there is one. For an unrelated error, then a missing device, then an invalidated
    // stream, the stop is DeviceGone.
    AudioStreamError stop{AudioStreamError::Other{std::string(batch.errors.back().text())}};
    for (const parvo::host::PlatformError& error : batch.errors)
    {
        if (error.kind() == PlatformErrorKind::device_not_available)
            stop.value = AudioStreamError::DeviceGone{};
        else if (error.kind() == PlatformErrorKind::stream_invalidated)
            stop.value = AudioStreamError::DeviceConfigChanged{};
        else
            continue;
        break;
    }
    base::log::warn(log_target, "audio loop stopped: " + stop.text());

    std::map<VoiceId, ClipId> voices;
    {
        std::lock_guard lock(shared_->registry.lock);
        if (!shared_->registry.runs(batch.run_number))
            return;
        // Marking the run stopped and taking its voices under one lock means no other thread sees
        // a live run without voices, and later report batches of this run are only logged.
        shared_->registry.running = 0;
        voices.swap(shared_->registry.voices);
    }
    std::vector<RuntimeUpdate> list;
    list.reserve(voices.size() + 1);
    for (const auto& [voice, clip] : voices)
        list.emplace_back(VoiceEnded{voice});
    // Goes last, so subscribers see every voice end before the loop does. The registry's lock is
    // already released, which keeps it from nesting with the subscribers' lock.
    list.emplace_back(LoopStopped{std::move(stop)});
    deliver(shared_->subscribers, batch.run_number, list);
}

} // namespace audio_runtime::runtime
