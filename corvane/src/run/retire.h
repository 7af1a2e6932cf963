#pragma once
// The retire ring's items and the audio thread's sink for them: whatever the audio thread lets go of (an old
// program, an ended voice, a used batch...) is moved into the ring and freed by the audio loop's worker. When
// the ring is full the value waits in a backlog reserved at construction instead of being freed here.
//
//   method                                     | thread
//   -------------------------------------------+-------------------------------
//   RetireSink constructor, destructor         | control (allocates the backlog)
//   retire, flush_backlog, take_waited         | audio thread, never allocate or free

#include "corvane/src/run/commands.h"
#include "corvane/src/run/voice_slot.h"
#include "tarnel/src/run/error.h"
#include "wobrix/src/core/spsc_ring.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace corvane::run
{

namespace retired
{

// The replaced program with its voice tables and the kept-voice map of the swap that replaced it.
struct OldProgram
{
    RunnerProgram program; // no program when the runner held none
    VoiceTables voice_tables;
    std::vector<KeptVoice> kept;
};
struct EndedVoice
{
    Voice voice;
};
struct UnusedStart
{
    tarnel::run::RunState run_state;
    std::unique_ptr<tarnel::run::RunError> error_box = nullptr;
    std::unique_ptr<tarnel::run::FailureReserve> failure_reserve = nullptr;
};
struct UsedBatch
{
    std::vector<RunnerCommand> commands; // moved-from commands
};
struct UsedOverrides
{
    std::vector<ParamOverride> overrides;
};
struct OldStreams
{
    wobrix::io::stream::pool::StreamResolver resolver;
};
// A failed voice's error whose report found the update ring full.
struct UnsentError
{
    std::unique_ptr<tarnel::run::RunError> error;
};

} // namespace retired

// One item of the retire ring; the variant's index is its kind.
class RetiredValue
{
public:
    using Variant =
        std::variant<retired::OldProgram, retired::EndedVoice, retired::UnusedStart, retired::UsedBatch,
                     retired::UsedOverrides, retired::OldStreams, retired::UnsentError>;

    // An empty old program: owns nothing.
    RetiredValue() noexcept;
    template <class V>
    requires std::is_constructible_v<Variant, V&&> RetiredValue(V&& value)
    noexcept(std::is_nothrow_constructible_v<Variant, V&&>) : variant_(std::forward<V>(value)) {}
    // Out of line: spelled inline, every file that moves one compiles the variant's machinery again.
    RetiredValue(RetiredValue&&) noexcept;
    RetiredValue& operator=(RetiredValue&&) noexcept;
    ~RetiredValue();

    std::size_t kind() const noexcept { return variant_.index(); }
    const Variant& variant() const noexcept { return variant_; }
    template <class V> const V* get_if() const noexcept { return std::get_if<V>(&variant_); }

private:
    Variant variant_;
};

using RetireProducer = wobrix::core::RingProducer<RetiredValue>;

class RetireSink
{
public:
    // Reserves a backlog of the ring's capacity.
    explicit RetireSink(RetireProducer ring);
    RetireSink(RetireSink&&) noexcept;
    RetireSink& operator=(RetireSink&&) = delete;
    ~RetireSink();

    // Audio thread. Hands the value to the worker: into the ring, or, while the ring is full (or values wait
    // already), into the backlog, counted as waiting. A full backlog stops the program.
    void retire(RetiredValue&& value) noexcept;
    // Audio thread. Moves waiting values into the ring while it has room; true when none waits any more.
    bool flush_backlog() noexcept;
    bool has_backlog() const noexcept { return waiting_ != 0; }
    std::size_t backlog_size() const noexcept { return waiting_; }
    // Audio thread. The values that went to the backlog since the last call.
    std::uint64_t take_waited() noexcept { return std::exchange(waited_, 0); }

private:
    RetireProducer ring_;
    std::unique_ptr<RetiredValue[]> backlog_; // a ring of backlog_capacity_ cells from first_
    std::size_t backlog_capacity_ = 0;
    std::size_t first_ = 0;
    std::size_t waiting_ = 0;
    std::uint64_t waited_ = 0;
};

} // namespace corvane::run
