#pragma once
// The items of the update ring: one fixed-size record per report the audio thread sends back (voice life
// cycles, event parts, counts, program swaps, block timings). Written on the audio thread, read on the audio
// loop's worker. Only a failed voice's report owns memory (its error); the ring moves it through.

#include "corvane/src/run/commands.h"
#include "tarnel/src/run/error.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::run
{

// One audio block's timing. The callback instant's seconds are signed, as the platform gives them.
struct BlockTiming
{
    std::int64_t callback_seconds = 0;
    std::uint32_t callback_nanoseconds = 0;
    std::uint64_t playback_seconds = 0;
    std::uint32_t playback_nanoseconds = 0;
    std::uint64_t frame_position = 0; // of the block's first frame
    std::uint32_t rate = 0;

    friend bool operator==(const BlockTiming&, const BlockTiming&) = default;
};

enum class VoiceEventKind : std::uint8_t
{
    started = 0,
    ended = 1,
    failed = 2,
};

enum class EventPartKind : std::uint8_t
{
    first_without_payload = 0,
    first_with_atoms = 1,
    first_with_structure = 2,
    continuation = 3,
    structured = 4,
};

inline constexpr std::size_t call_frames_per_part = 8;
inline constexpr std::size_t payload_words_per_part = 32;
inline constexpr std::size_t note_activity_lanes = 130;

namespace updates
{

struct VoiceEvent
{
    VoiceEventKind event = VoiceEventKind::started;
    bool preview = false; // started only
    VoiceId serial = 0;
    std::uint64_t pipeline = 0;                   // started only
    std::uint64_t trigger_key = 0;                // started only
    std::unique_ptr<tarnel::run::RunError> error; // failed only
};

// One call site of an event's call chain, as two words.
struct CallSiteWords
{
    std::uint64_t pipeline = 0;
    std::uint64_t stage = 0;
};

// The call frames and payload words of a first part or a continuation.
struct CallFramesAndWords
{
    std::array<CallSiteWords, call_frames_per_part> call_frames{};
    std::array<std::uint32_t, payload_words_per_part> payload_words{};
};

// A structured part's note-activity lanes: (onset, velocity), or 2 in the first byte for no note.
using NoteActivityLanes = std::array<std::array<std::uint8_t, 2>, note_activity_lanes>;

// One part of an emitted event. A first part fills the header fields and `frames`; a continuation `frames`;
// a structured part `lanes`. Voice serial and event id are in every part. The two bodies share their room,
// which keeps every update record at half the size.
struct EventPart
{
    EventPartKind kind = EventPartKind::first_without_payload;
    std::uint8_t element_type = 0; // of the payload words: 0 bool, 1 32-bit integer, 2 32-bit float
    VoiceId voice_serial = 0;
    std::uint32_t event_id = 0;
    std::uint64_t payload_word_count = 0;
    std::array<std::uint64_t, 4> place{}; // pipeline, stage, segment start, segment end
    std::uint64_t chain_length = 0;
    union
    {
        CallFramesAndWords frames{};
        NoteActivityLanes lanes;
    };

    // Makes `lanes` the body in use, all zero.
    void use_lanes() noexcept { lanes = NoteActivityLanes{}; }
};

struct EventsDropped
{
    std::uint64_t count = 0;
};
struct RetireOverflow
{
    std::uint64_t count = 0;
};
struct ProgramSwapped
{
    std::uint64_t generation = 0;
    bool counted = false;    // took event room; otherwise sent in the room kept for life-cycle reports
    std::uint64_t frame = 0; // the stream position of the first block that played the program
};
struct KeptNoVoice
{
    std::uint64_t generation = 0;
};

} // namespace updates

// One item of the update ring; the variant's index is the record's kind byte.
class RunnerUpdate
{
public:
    using Variant =
        std::variant<updates::VoiceEvent, updates::EventPart, updates::EventsDropped, updates::RetireOverflow,
                     updates::ProgramSwapped, updates::KeptNoVoice, BlockTiming>;

    // An empty started report: owns nothing.
    RunnerUpdate() noexcept;
    template <class V>
    requires std::is_constructible_v<Variant, V&&> RunnerUpdate(V&& record)
    noexcept(std::is_nothrow_constructible_v<Variant, V&&>) : variant_(std::forward<V>(record)) {}
    // Out of line: spelled inline, every file that moves one compiles the variant's machinery again.
    RunnerUpdate(RunnerUpdate&&) noexcept;
    RunnerUpdate& operator=(RunnerUpdate&&) noexcept;
    ~RunnerUpdate();

    std::size_t kind() const noexcept { return variant_.index(); }
    Variant& variant() noexcept { return variant_; }
    const Variant& variant() const noexcept { return variant_; }
    template <class V> const V* get_if() const noexcept { return std::get_if<V>(&variant_); }
    template <class V> V* get_if() noexcept { return std::get_if<V>(&variant_); }

private:
    Variant variant_;
};

} // namespace corvane::run
