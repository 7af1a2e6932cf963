#pragma once
// The audio clip: its run-time parameters made from the operator at the engine rate (compiling thread), its
// state with the stream cursor and lane claim (made off the audio thread), and its processor, which plays the
// clip's span from a loaded buffer or a stream lane and reports tail distance, activity and playhead (audio
// thread).

#include "tarnel/src/run/processor.h"
#include "tarnel/src/run/state.h"
#include "wobrix/src/core/asset_id.h"
#include "wobrix/src/core/audio.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarnel::ops
{
struct AudioOperator;
} // namespace tarnel::ops

namespace corvane::ops
{

struct RunHost;

enum class ClipMode : std::uint8_t
{
    in_memory,
    stream,
};

enum class ClipSource : std::uint8_t
{
    none,     // no content: the clip plays silence with its full timing
    loaded,   // the whole asset at the engine rate
    streamed, // a prefix from the head start; the rest through a stream lane
};

// All frame values in engine frames. What a block of a loaded clip reads comes first and fills the first
// cache line: a stack plays many clips a block, each read once, so every line more is a memory access more
// per clip and block.
struct alignas(64) AudioClipParams
{
    // The buffer's samples and shape, kept beside it so that a block reads them without first reaching the
    // buffer itself.
    const float* samples = nullptr;
    std::uint64_t buffer_frames = 0;
    std::uint64_t buffer_channels = 0;
    std::uint64_t tail_start = 0;
    std::uint64_t end = 0;
    double ratio = 0; // asset frames per engine frame
    // body − head_start as an f32, the body distance at which the clip starts.
    float head_length = 0;
    float asset_rate = 0;
    ClipSource source = ClipSource::none;
    ClipMode mode = ClipMode::in_memory;

    std::uint64_t channels = 1;
    std::shared_ptr<const wobrix::core::AudioBuffer> buffer; // loaded: the asset; streamed: the prefix
    wobrix::core::AssetId asset;                             // the key of every stream request
    std::uint64_t head_start = 0;
    std::uint64_t body = 0;
    std::uint64_t cursor_capacity = 0; // the largest block
};

// A clip's head at the engine rate: the body's nearest engine frame, halves rounded up, and the head's length
// rounded down before it. The contents loader places a streamed prefix with the same function.
struct HeadPlacement
{
    std::uint64_t head_length = 0;
    std::uint64_t body = 0;
    std::uint64_t head_start = 0; // body − head length
};

// Any thread but the audio thread. Asset frames `head_start` and `body_start` at `asset_rate` moved to
// `engine_rate`, in 128-bit arithmetic; a zero asset rate, a head after its body and a value beyond u64 stop.
HeadPlacement place_head(std::uint64_t head_start, std::uint64_t body_start, std::uint64_t engine_rate,
                         std::uint64_t asset_rate) noexcept;

// Compiling thread. The operator's parameters at the engine rate, with the stage's bound resource as its
// source. Unordered or oversized boundaries and a fractional engine rate stop.
AudioClipParams audio_clip_params(const tarnel::ops::AudioOperator& op,
                                  const tarnel::run::BuildContext& context);

// The state's identity and a shape hash over the mode and, for a streamed clip, its cursor's size.
tarnel::run::StateSignature audio_state_signature(const AudioClipParams& params) noexcept;

// Compiling thread. The engine-kind table's conversion of the audio clip operator.
tarnel::run::Processor audio_operator_processor(const tarnel::ops::AudioOperator& op,
                                                const tarnel::run::BuildContext& context);

// The parameters an Audio processor carries; another kind's processor stops.
const AudioClipParams& audio_params_of(const tarnel::run::Processor& processor) noexcept;

// Frames pulled from a stream lane, planar: channel c at samples [c × capacity, (c + 1) × capacity). Its
// first buffered frame is engine frame `position`.
struct StreamCursor
{
    StreamCursor(std::size_t channels, std::size_t capacity, std::uint64_t position);

    // Audio thread. Empty, at `at`, ended and failed cleared.
    void move_to(std::uint64_t at) noexcept;
    // Audio thread. Drops `count` (at most buffered) frames from the front of every channel.
    void discard(std::uint64_t count) noexcept;

    wobrix::core::AudioBuffer frames; // channel-major, `capacity` frames per channel
    std::size_t capacity;
    std::uint64_t position;
    std::uint64_t buffered = 0;
    bool ended = false;
    bool failed = false;
};

using ClaimWords = std::shared_ptr<std::atomic<std::uint64_t>[]>;

// A held lane: a share of the claim words, so giving the word back is safe even after the pool has gone.
struct StreamClaim
{
    ClaimWords words;
    std::uint64_t word = 0; // the value written when claiming
    std::uint32_t lane = 0;
};

// Any thread. Frees the claimed word (next generation) unless it changed hands meanwhile, then drops the
// share.
void release_claim_word(StreamClaim& claim) noexcept;

class alignas(64) AudioClipState final : public tarnel::run::ProcessorState
{
public:
    static const tarnel::run::StateTypeId state_type;

    explicit AudioClipState(const AudioClipParams& params);
    // Gives back the claim word only; the lane itself is not touched.
    ~AudioClipState() override;

    tarnel::run::StateTypeId type_id() const noexcept override { return state_type; }
    void reset() noexcept override;

    // What every block reads and writes shares the first cache line with the object's table pointer; the
    // stream's cursor and claim come after.
    std::uint64_t playhead;
    float saved_position = 0;
    float saved_rate = 0;
    bool saved_active = true;
    bool started = false;
    bool primed = false;
    bool starved_reported = false;
    bool failed_reported = false;
    std::uint8_t request_state = 2; // 2 none; 0 pending; 1 pending with prefix
    std::uint64_t initial_playhead;
    std::uint64_t pending_position = 0;
    const wobrix::core::AudioBuffer* source_identity = nullptr; // the buffer the claim's request was for
    std::optional<StreamClaim> claim;
    std::optional<StreamCursor> cursor;
};

std::unique_ptr<tarnel::run::ProcessorState> new_audio_clip_state(const tarnel::run::Processor& processor);

// Audio thread. The clip core's shared ports split off, the clip rendered, its active flag written.
tarnel::run::RunResult process_audio_clip(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext& context) noexcept;

// The events a clip reports about its stream.
inline constexpr std::int32_t stream_starved_event = 2;
inline constexpr std::int32_t stream_failed_event = 3;
inline constexpr std::int32_t stream_lane_exhausted_event = 4;

} // namespace corvane::ops
