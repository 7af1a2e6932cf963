#pragma once
// The audio runtime's two callbacks on the audio loop's worker: reports credited, timed, reassembled,
// resolved against their build and handed to the subscribers; stream errors logged, and a stopped loop's
// voices ended. Also the records the callbacks share with the runtime, each under its own lock, never nested.
//
//   record              | written by                                    | read by
//   --------------------+-----------------------------------------------+--------------------------------
//   ServiceLinkSlot     | the loop's start (state thread)               | handle_reports (credit)
//   VoiceRegistry       | start, stop; both callbacks                   | the callbacks, voice look-ups
//   Subscribers         | subscribe (any thread)                        | the callbacks (deliver)
//   ResolverChannel     | set_build (state thread)                      | handle_reports

#include "audio_runtime/src/runtime/event_assembly.h"
#include "audio_runtime/src/runtime/runtime_update.h"
#include "corvane/src/run/audio_loop.h"
#include "corvane/src/run/live_build.h"
#include "parvo/src/loop/shared.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace audio_runtime::runtime
{

inline constexpr std::string_view log_target = "audio_runtime";

namespace messages
{
inline constexpr std::string_view resolver_before_program =
    "`set_build` sends a build's resolver before its program";
inline constexpr std::string_view swaps_in_order = "program swaps arrive in build order";
inline constexpr std::string_view timing_before_events = "a block's timing precedes its events";
inline constexpr std::string_view stop_has_error =
    "a batch that stopped the loop carries the error that stopped it";
inline constexpr std::string_view instant_overflow = "overflow when adding duration to instant";
inline constexpr std::string_view missing_symbols = "a probed clip has its core symbols in the build";
inline constexpr std::string_view wrong_symbols = "AnyClipCoreSymbols is not of the correct type";
inline constexpr std::string_view chain_mismatch =
    "dropped an event whose call chain doesn't fit the program it resolves against";
} // namespace messages

struct ServiceLinkSlot
{
    std::mutex lock;
    std::optional<std::pair<std::uint64_t, corvane::run::RunnerServiceLink>> link; // run number and its link
};

struct VoiceRegistry
{
    std::mutex lock;
    std::uint64_t running = 0; // 1 while a started run is live
    std::uint64_t run_number = 0;
    std::map<VoiceId, ClipId> voices; // ordered, so a stop ends them in a fixed order

    bool runs(std::uint64_t run) const noexcept { return running == 1 && run_number == run; }
};

using UpdateSubscriber = std::function<void(std::uint64_t run, const std::vector<RuntimeUpdate>& updates)>;

struct Subscribers
{
    std::mutex lock;
    std::map<std::uint64_t, UpdateSubscriber> callbacks;
    std::uint64_t next_key = 0;
};

using SharedResolver = std::shared_ptr<const corvane::run::BuildResolver>;

// Unbounded, many senders, one receiver that never waits.
class ResolverChannel
{
public:
    void send(std::uint64_t generation, SharedResolver resolver);
    std::optional<std::pair<std::uint64_t, SharedResolver>> try_receive();

private:
    std::mutex lock_;
    std::deque<std::pair<std::uint64_t, SharedResolver>> queue_;
};

struct RuntimeShared
{
    ServiceLinkSlot service_link;
    VoiceRegistry registry;
    Subscribers subscribers;
    ResolverChannel resolvers;
};

// A stream instant as the platform gives it: signed seconds and nanoseconds.
struct StreamInstant
{
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    friend bool operator==(const StreamInstant&, const StreamInstant&) = default;
};

struct ClockAnchor
{
    StreamInstant stream;
    std::uint64_t run = 0;
    WallInstant wall;
    friend bool operator==(const ClockAnchor&, const ClockAnchor&) = default;
};

// The error text of a failed voice: each error's text, the underlying ones after ": ", innermost last.
std::string voice_error_text(const tarnel::run::RunError& error);

// The scope entries the event's call chain passes in `program`, or none (logged) when it does not fit.
std::optional<std::vector<ScopeEntry>> resolve_call_chain(const tarnel::program::Program& program,
                                                          const AssembledEvent& event);

class ReportHandler
{
public:
    using Clock = std::function<WallInstant()>;

    explicit ReportHandler(std::shared_ptr<RuntimeShared> shared, Clock now = WallClock::now);

    // Worker thread, one batch at a time.
    void handle_reports(parvo::loop::ReportBatch& batch);
    void handle_stream_errors(const parvo::loop::StreamErrorBatch& batch);

    const std::optional<ClockAnchor>& anchor() const noexcept { return anchor_; }
    const SharedResolver& resolver() const noexcept { return resolver_; }

private:
    void credit(const parvo::loop::ReportBatch& batch);
    void update_anchor(const corvane::run::BlockTiming& timing, std::uint64_t run, WallInstant now);
    void install_resolver(std::uint64_t generation, std::uint64_t run);
    std::optional<Reading> convert(const AssembledEvent& event);
    WallInstant event_time(const AssembledEvent& event) const;
    std::optional<WallClock::duration> block_age(std::uint64_t frame, WallInstant now) const;
    void log_swap(WallInstant now);

    std::shared_ptr<RuntimeShared> shared_;
    Clock now_;
    std::optional<corvane::run::BlockTiming> timing_;
    std::optional<ClockAnchor> anchor_;
    // A swap whose debug line waits for the time of its block.
    struct SwapLine
    {
        std::uint64_t generation = 0;
        std::uint64_t frame = 0;
    };
    std::optional<SwapLine> swap_line_;
    std::uint64_t resolver_run_ = 0;
    SharedResolver resolver_;
    EventAssembly assembly_;
};

} // namespace audio_runtime::runtime
