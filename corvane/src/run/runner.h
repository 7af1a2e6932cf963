#pragma once
// The audio thread's engine: the voice slots, the running program and its voice tables, the stand-in
// instrument, the stream lanes and the scratch arena. Built once per start of the audio loop on the thread
// that starts it (everything is allocated there); afterwards the audio thread's alone, which applies commands
// to it without waiting, allocating or freeing (whatever it lets go of is retired).
//
//   method                                           | thread
//   -------------------------------------------------+-------------------------------------------
//   create, destructor                               | the thread that starts the audio loop
//   apply_command ... end_voice, try_publish_streams | audio thread
//   accessors                                        | audio thread (or the owner before the start)

#include "corvane/src/run/commands.h"
#include "corvane/src/run/reports.h"
#include "corvane/src/run/retire.h"
#include "corvane/src/run/stand_in.h"
#include "corvane/src/run/stream_lanes.h"
#include "corvane/src/run/voice_slot.h"
#include "tarnel/src/run/allocator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace corvane::run
{

struct RunnerConfig
{
    std::uint64_t arena_bytes = 20 * 1024 * 1024; // the scratch arena's first chunk
    std::uint64_t voice_slots = 16;               // the most voices that play at once
    std::uint64_t voice_params = 8;               // per voice slot
    std::uint64_t stream_lanes = 64;              // the most assets streamed at once
    std::uint64_t extra_events = 64; // a block's event capacity beyond events_per_frame per frame
    std::uint64_t events_per_frame = 1;
    std::uint64_t event_buffer_size = 512; // size factor of a block's event buffers
};

// What the runner reads of the update link: the count of voice-ended reports the update callback has read,
// and the room kept for them (one per voice slot).
struct UpdateLink
{
    SharedCounter lifecycle_consumed;
    std::uint64_t lifecycle_room = 0;
};

class Runner
{
public:
    // Builds the runner over `pool`, which must have config.stream_lanes lanes. A link whose lifecycle room
    // is not the slot count stops the program.
    static Runner create(std::uint32_t rate, const RunnerConfig& config, std::optional<UpdateLink> link,
                         StreamPool pool);
    // As above, spawning the stream pool and its worker thread with config.stream_lanes lanes.
    static Runner create(std::uint32_t rate, const RunnerConfig& config, std::optional<UpdateLink> link);

    Runner(Runner&&) noexcept;
    Runner& operator=(Runner&&) = delete;
    ~Runner();

    // Audio thread. Applies one command; a batch applies its commands in order and is retired.
    void apply_command(LoopReports& reports, RunnerCommand& command, UpdateProducer& link,
                       RetireSink& retire) noexcept;
    // Audio thread. Applies one voice command.
    void apply_voice_command(LoopReports& reports, VoiceCommand& command, UpdateProducer& link,
                             RetireSink& retire) noexcept;
    // Audio thread. Starts a voice of `pipeline` in the first free slot and returns the slot, or retires the
    // run state, error box and failure reserve and returns none when no slot may be taken (a slot whose end
    // is still unread is not free).
    std::optional<std::size_t> start_voice(std::uint64_t pipeline, tarnel::run::RunState&& run_state,
                                           std::unique_ptr<tarnel::run::RunError>&& error_box,
                                           std::unique_ptr<tarnel::run::FailureReserve>&& failure_reserve,
                                           std::uint64_t trigger_key,
                                           std::span<const ParamOverride> overrides, bool preview,
                                           RetireSink& retire) noexcept;
    // Audio thread. Installs a swap's program and voice tables, carries the kept voices over and ends the
    // others, and retires the replaced program.
    void install_program(SwapProgram& swap, LoopReports& reports, UpdateProducer& link,
                         RetireSink& retire) noexcept;
    // Audio thread. The one way a voice ends: its lanes are released, it is retired and its end reported.
    void end_voice(std::size_t slot, LoopReports& reports, UpdateProducer& link, RetireSink& retire) noexcept;
    // Audio thread. Publishes a pending stream resolver if the pool's context is free at this moment; true
    // when nothing is pending any more.
    bool try_publish_streams(RetireSink& retire) noexcept;

    std::span<VoiceSlot> slots() noexcept { return slots_; }
    std::span<const VoiceSlot> slots() const noexcept { return slots_; }
    // The running program; its `program` is null until the first swap.
    const RunnerProgram& program() const noexcept { return program_; }
    const VoiceTables& voice_tables() const noexcept { return voice_tables_; }
    StandIn& stand_in() noexcept { return stand_in_; }
    StreamLanes& streams() noexcept { return streams_; }
    tarnel::run::Arena& arena() noexcept { return arena_; }
    std::uint64_t arena_size_after_reset() const noexcept { return arena_size_after_reset_; }
    void set_arena_size_after_reset(std::uint64_t bytes) noexcept { arena_size_after_reset_ = bytes; }
    const std::optional<wobrix::io::stream::pool::StreamResolver>& pending_streams() const noexcept
    {
        return pending_streams_;
    }
    float seconds_per_frame() const noexcept { return seconds_per_frame_; }
    float output_gain() const noexcept { return output_gain_; }
    std::uint32_t rate() const noexcept { return rate_; }
    std::uint64_t playing_voices() const noexcept { return playing_voices_; }
    std::uint64_t ended_reports_sent() const noexcept { return ended_reports_sent_; }
    VoiceId next_serial() const noexcept { return next_serial_; }
    const std::optional<UpdateLink>& link() const noexcept { return link_; }
    std::uint64_t extra_events() const noexcept { return extra_events_; }
    std::uint64_t events_per_frame() const noexcept { return events_per_frame_; }
    std::uint64_t event_buffer_size() const noexcept { return event_buffer_size_; }
    std::uint64_t voice_params() const noexcept { return voice_params_; }

private:
    Runner(std::uint32_t rate, const RunnerConfig& config, std::optional<UpdateLink> link, StreamPool pool);

    // Whether a start prepared for `program_id` may start a voice of `pipeline` in the held program.
    bool accepts_start(const LoopReports& reports, std::uint64_t program_id,
                       std::uint64_t pipeline) const noexcept;
    // The first slot, in slot order, whose voice matches; none when no voice does.
    template <class Match> std::optional<std::size_t> find_voice(Match&& match) const noexcept;
    void apply_swap(SwapProgram& swap, LoopReports& reports, UpdateProducer& link,
                    RetireSink& retire) noexcept;
    void start(voice_commands::Start& start, LoopReports& reports, UpdateProducer& link,
               RetireSink& retire) noexcept;
    void note_on(voice_commands::NoteOn& note, LoopReports& reports, UpdateProducer& link,
                 RetireSink& retire) noexcept;
    void set_param(const voice_commands::SetParam& command) noexcept;
    void set_streams(voice_commands::SetStreams& command, RetireSink& retire) noexcept;
    void report_started(std::size_t slot, LoopReports& reports, UpdateProducer& link,
                        RetireSink& retire) noexcept;

    StreamLanes streams_;
    StandIn stand_in_;
    RunnerProgram program_;
    float seconds_per_frame_;
    std::vector<VoiceSlot> slots_; // fixed; never grows
    VoiceTables voice_tables_;
    tarnel::run::Arena arena_;
    std::uint64_t arena_size_after_reset_ = 0;
    std::uint64_t extra_events_;
    std::uint64_t events_per_frame_;
    std::uint64_t event_buffer_size_;
    std::uint64_t voice_params_;
    std::uint64_t playing_voices_ = 0;
    std::optional<UpdateLink> link_;
    std::uint64_t ended_reports_sent_ = 0;
    std::uint32_t rate_;
    VoiceId next_serial_ = 1;
    float output_gain_ = 1.0f;
    std::optional<wobrix::io::stream::pool::StreamResolver> pending_streams_;
};

} // namespace corvane::run
