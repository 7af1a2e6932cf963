// The audio clip: conversion to the engine rate (compiling thread), its state (made off the audio thread,
// destroyed wherever its run state goes), and rendering with the stream procedure (audio thread: nothing
// here allocates, waits or frees the last reference of anything once the state exists).

#include "corvane/src/ops/audio_clip.h"

#include "base/src/stop.h"
#include "corvane/src/ops/clip_core.h"
#include "corvane/src/ops/frame.h"
#include "corvane/src/ops/messages.h"
#include "corvane/src/ops/playhead.h"
#include "corvane/src/ops/run_host.h"
#include "tarnel/src/ops/engine.h"
#include "tarnel/src/run/error.h"
#include "tarnel/src/run/machine_messages.h"
#include "tarnel/src/run/siphash.h"
#include "wobrix/src/io/stream/pool/rt.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace corvane::ops
{
namespace
{

namespace io = tarnel::run::io;
namespace pool = wobrix::io::stream::pool;
using tarnel::data_type::PrimitiveType;
using tarnel::data_type::Timing;
using u128 = unsigned __int128;

constexpr u128 u64_limit = std::numeric_limits<std::uint64_t>::max();
constexpr float far_tail = std::numeric_limits<float>::max();

// The engine rate in whole hertz: saturated to u32, and only when that converts back to the same float.
std::uint32_t whole_hertz(float rate) noexcept
{
    std::uint32_t hertz = 0;
    if (rate >= 4294967295.0f)
        hertz = std::numeric_limits<std::uint32_t>::max();
    else if (rate > 0)
        hertz = static_cast<std::uint32_t>(rate);
    if (hertz == 0 || static_cast<float>(hertz) != rate)
        base::fatal_stop(messages::clip_whole_hertz);
    return hertz;
}

// An asset frame's nearest engine frame, halves rounded up.
std::uint64_t nearest_frame(std::uint64_t frame, std::uint64_t engine, std::uint64_t asset) noexcept
{
    u128 moved = (u128{frame} * 2 * engine + asset) / (u128{2} * asset);
    if (moved > u64_limit)
        base::fatal_stop(messages::clip_frame_fits);
    return static_cast<std::uint64_t>(moved);
}

// The first frame of the block at which the clip has started, or n when it has not.
std::size_t start_frame(const BodyDistance& body, std::size_t n, float head) noexcept
{
    std::size_t frames = body.uniform ? std::min<std::size_t>(n, 1) : std::min(n, body.values.frames());
    for (std::size_t k = 0; k < frames; ++k)
        if (body.values[k] <= head) // NaN compares false: not started
            return body.uniform ? 0 : k;
    return n;
}

// A frame number as an f32: through i64 when it fits, one instruction where u64 takes a branch and two; the
// same integer rounds to the same f32 either way.
float frame_as_f32(std::uint64_t frame) noexcept
{
    if (frame <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) [[likely]]
        return static_cast<float>(static_cast<std::int64_t>(frame));
    return static_cast<float>(frame);
}

void zero_frames(const io::ChannelMut<float>& out, std::size_t from, std::size_t to) noexcept
{
    if (out.stride() == 1)
    {
        std::fill(out.data() + from, out.data() + to, 0.0f);
        return;
    }
    for (std::size_t k = from; k < to; ++k)
        out[k] = 0.0f;
}

// Channel `c` of a planar block from `offset` on, empty when the offset lies past its `frames`.
std::span<const float> from_offset(std::span<const float> channel, std::uint64_t offset,
                                   std::uint64_t frames) noexcept
{
    if (offset >= frames)
        return {};
    return channel.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(frames - offset));
}

// Where a block's played frames come from: planar channels of `length` samples each from `samples` on, read
// from frame `offset` up to `frames`; no samples (or a channel they lack) play silence.
struct PlayedFrames
{
    const float* samples = nullptr;
    std::uint64_t channels = 0;
    std::uint64_t length = 0;
    std::uint64_t offset = 0;
    std::uint64_t frames = 0;

    static PlayedFrames of(const wobrix::core::AudioBuffer& buffer, std::uint64_t offset,
                           std::uint64_t frames) noexcept
    {
        return {buffer.samples().data(), buffer.channels(), buffer.frames(), offset, frames};
    }

    std::span<const float> channel(std::size_t c) const noexcept
    {
        if (samples == nullptr || c >= channels)
            return {};
        const auto run = static_cast<std::size_t>(length);
        return from_offset({samples + c * run, run}, offset, frames);
    }
};

typedef float Floats4 __attribute__((vector_size(16)));
typedef float Floats8 __attribute__((vector_size(32)));
typedef float Floats16 __attribute__((vector_size(64)));

// `frames` frames of two planar channels from frame `k` on written interleaved at `to`, a vector of frames
// of each channel at a time; the frame it stopped at, fewer than a vector before the end.
template <class Values>
[[gnu::always_inline]] inline std::size_t zip_lanes(const float* left, const float* right, std::size_t k,
                                                    std::size_t frames, float* to) noexcept
{
    constexpr std::size_t Lanes = sizeof(Values) / sizeof(float);
    for (; k + Lanes <= frames; k += Lanes)
    {
        Values l;
        Values r;
        std::memcpy(&l, left + k, sizeof l);
        std::memcpy(&r, right + k, sizeof r);
        // The first half of the vectors' frames, interleaved, then the second. Shuffled here rather than in a
        // helper taking vectors by value, whose argument passing would differ between instruction sets.
        Values low;
        Values high;
        if constexpr (Lanes == 4)
        {
            low = __builtin_shufflevector(l, r, 0, 4, 1, 5);
            high = __builtin_shufflevector(l, r, 2, 6, 3, 7);
        }
        else if constexpr (Lanes == 8)
        {
            low = __builtin_shufflevector(l, r, 0, 8, 1, 9, 2, 10, 3, 11);
            high = __builtin_shufflevector(l, r, 4, 12, 5, 13, 6, 14, 7, 15);
        }
        else
        {
            low = __builtin_shufflevector(l, r, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
            high =
                __builtin_shufflevector(l, r, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        }
        std::memcpy(to + 2 * k, &low, sizeof low);
        std::memcpy(to + 2 * k + Lanes, &high, sizeof high);
    }
    return k;
}

// The frames a vector of `Values` leaves over: four at a time, then one by one.
template <class Values>
[[gnu::always_inline]] inline void interleave_lanes(const float* left, const float* right, std::size_t frames,
                                                    float* to) noexcept
{
    std::size_t k = zip_lanes<Values>(left, right, 0, frames, to);
    if constexpr (!std::is_same_v<Values, Floats4>)
        k = zip_lanes<Floats4>(left, right, k, frames, to);
    for (; k < frames; ++k)
    {
        to[2 * k] = left[k];
        to[2 * k + 1] = right[k];
    }
}

// A stereo block is bound by its loads and stores, as the tail distance is: written 64 or 32 bytes at a time
// where the processor has them, each width compiled for its own instruction set.
[[gnu::target("avx512f")]] void interleave_avx512(const float* left, const float* right, std::size_t frames,
                                                  float* to) noexcept
{
    interleave_lanes<Floats16>(left, right, frames, to);
}

[[gnu::target("avx2")]] void interleave_avx2(const float* left, const float* right, std::size_t frames,
                                             float* to) noexcept
{
    interleave_lanes<Floats8>(left, right, frames, to);
}

void interleave_base(const float* left, const float* right, std::size_t frames, float* to) noexcept
{
    interleave_lanes<Floats4>(left, right, frames, to);
}

using Interleave = void (*)(const float* left, const float* right, std::size_t frames, float* to) noexcept;

Interleave widest_interleave() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return interleave_avx512;
    if (__builtin_cpu_supports("avx2"))
        return interleave_avx2;
    return interleave_base;
}

// Chosen once, when the program loads.
const Interleave interleave_here = widest_interleave();

// One channel of a block: silence before the start, the front of `source` over frames [i, i + m) and silence
// after it (where the source runs out, too).
void write_channel(const io::ChannelMut<float>& out, std::size_t i, std::size_t m, std::size_t n,
                   std::span<const float> source) noexcept
{
    const std::size_t copied = std::min(source.size(), m);
    zero_frames(out, 0, i);
    if (out.stride() == 1)
    {
        if (copied > 0)
            std::memcpy(out.data() + i, source.data(), copied * sizeof(float));
    }
    else
        for (std::size_t k = 0; k < copied; ++k)
            out[i + k] = source[k];
    zero_frames(out, i + copied, n);
}

// The block's audio and playhead outputs, checked: each channel located (and checked) when it is written.
struct CheckedOutputs
{
    const io::DataMut& audio;
    const io::DataMut& position;

    std::size_t channels() const noexcept { return audio.channels(); }
    io::ChannelMut<float> channel(std::size_t c) const noexcept { return audio.channel_mut<float>(c); }
    void playhead(float at, float rate) const noexcept { write_playhead(position, at, rate); }
};

// The same outputs found plain (see plain_outputs): channel c of the audio at `first` + c × channel_stride,
// the playhead's two lanes at `position`.
struct PlainOutputs
{
    float* first = nullptr;
    std::size_t count = 0;
    std::size_t frames = 0;
    std::size_t frame_stride = 0;
    std::size_t channel_stride = 0;
    float* position = nullptr;

    std::size_t channels() const noexcept { return count; }
    io::ChannelMut<float> channel(std::size_t c) const noexcept
    {
        return {first + c * channel_stride, frames, frame_stride};
    }
    void playhead(float at, float rate) const noexcept
    {
        position[0] = at;
        position[1] = rate;
    }
};

// The audio clip's outputs 2 and 3 without a copy of a view or a stop, when they need no cut and have the
// right types: an f32 audio stream of its whole extent whose frames advance, two uniform f32 playhead lanes.
// Then every channel lies where the checked view would locate it, and the answer is true.
bool plain_outputs(const tarnel::run::ProcessorCtx& ctx, PlainOutputs& out) noexcept
{
    const io::ElementSliceMut* position = ctx.outputs[3].uniform_values();
    if (position == nullptr || position->element_type() != PrimitiveType::f32 || position->size() != 2)
        return false;
    const io::DataMut& audio_view = ctx.outputs[2];
    const io::UntypedStreamMut* audio = audio_view.stream_data();
    if (audio == nullptr || audio->values.element_type() != PrimitiveType::f32 ||
        audio->shape.frame_stride == 0 || !audio_view.covers_frames(ctx.output_start, ctx.output_end))
        return false;
    out.first = static_cast<float*>(audio->values.data());
    out.count = audio->shape.channels;
    out.frames = audio->shape.frames;
    out.frame_stride = audio->shape.frame_stride;
    out.channel_stride = audio->shape.channel_stride;
    out.position = static_cast<float*>(position->data());
    return true;
}

// The block's audio: silence before frame `i` and from `i + m` on, the played frames between. Two
// interleaved channels that both play whole are written in one pass, anything else channel by channel.
template <class Outputs>
void write_audio(const Outputs& out, std::size_t channels, std::size_t i, std::size_t m, std::size_t n,
                 const PlayedFrames& played) noexcept
{
    if (channels == 2)
    {
        const io::ChannelMut<float> left = out.channel(0);
        const io::ChannelMut<float> right = out.channel(1);
        const std::span<const float> l = played.channel(0);
        const std::span<const float> r = played.channel(1);
        if (left.stride() == 2 && right.stride() == 2 && right.data() == left.data() + 1 && l.size() >= m &&
            r.size() >= m)
        {
            float* to = left.data();
            std::fill(to, to + 2 * i, 0.0f);
            interleave_here(l.data(), r.data(), m, to + 2 * i);
            std::fill(to + 2 * (i + m), to + 2 * n, 0.0f);
            return;
        }
        write_channel(left, i, m, n, l);
        write_channel(right, i, m, n, r);
        return;
    }
    for (std::size_t c = 0; c < channels; ++c)
        write_channel(out.channel(c), i, m, n, played.channel(c));
}

// `count` tail distances from `top` down by one per frame, a vector of lanes at a time; the caller keeps
// the run within i32. Converting the same integer from i32 or i64 gives the same f32.
template <class Words, class Ints, class Values>
[[gnu::always_inline]] inline void tail_lanes(float* tail, std::size_t count, std::int32_t top) noexcept
{
    constexpr std::size_t Lanes = sizeof(Words) / sizeof(std::uint32_t);
    // Counted in unsigned lanes, which wrap by definition after the last group.
    Words values;
    for (std::size_t l = 0; l < Lanes; ++l)
        values[l] = static_cast<std::uint32_t>(top) - static_cast<std::uint32_t>(l);
    std::size_t k = 0;
    for (; k + Lanes <= count; k += Lanes)
    {
        Values floats = __builtin_convertvector(reinterpret_cast<Ints>(values), Values);
        std::memcpy(tail + k, &floats, sizeof floats);
        values -= static_cast<std::uint32_t>(Lanes);
    }
    for (; k < count; ++k)
        tail[k] = static_cast<float>(top - static_cast<std::int32_t>(k));
}

typedef std::uint32_t Words4 __attribute__((vector_size(16)));
typedef std::int32_t Ints4 __attribute__((vector_size(16)));
typedef std::uint32_t Words8 __attribute__((vector_size(32)));
typedef std::int32_t Ints8 __attribute__((vector_size(32)));
typedef std::uint32_t Words16 __attribute__((vector_size(64)));
typedef std::int32_t Ints16 __attribute__((vector_size(64)));

// The run is as large as the audio it goes with and bound by its stores: where the processor has them, it is
// written 64 or 32 bytes at a time, each width compiled for its own instruction set (a vector wider than the
// set's registers compiles to spills).
[[gnu::target("avx512f")]] void tail_lanes_avx512(float* tail, std::size_t count, std::int32_t top) noexcept
{
    tail_lanes<Words16, Ints16, Floats16>(tail, count, top);
}

[[gnu::target("avx2")]] void tail_lanes_avx2(float* tail, std::size_t count, std::int32_t top) noexcept
{
    tail_lanes<Words8, Ints8, Floats8>(tail, count, top);
}

void tail_lanes_base(float* tail, std::size_t count, std::int32_t top) noexcept
{
    tail_lanes<Words4, Ints4, Floats4>(tail, count, top);
}

using TailLanes = void (*)(float* tail, std::size_t count, std::int32_t top) noexcept;

TailLanes widest_tail_lanes() noexcept
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return tail_lanes_avx512;
    if (__builtin_cpu_supports("avx2"))
        return tail_lanes_avx2;
    return tail_lanes_base;
}

// Chosen once, when the program loads.
const TailLanes tail_lanes_here = widest_tail_lanes();

// The tail distance of consecutive frames from playhead `p0` on: tail start − playhead, one less each frame
// (two's complement, negative past the tail start). A run within i32 converts in vector lanes.
void write_tail_run(std::span<float> tail, std::uint64_t tail_start, std::uint64_t p0) noexcept
{
    if (tail.empty())
        return;
    const auto first = static_cast<std::int64_t>(tail_start - p0);
    const auto steps = static_cast<std::int64_t>(tail.size() - 1);
    constexpr std::int64_t i32_min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t i32_max = std::numeric_limits<std::int32_t>::max();
    if (first <= i32_max && steps <= i32_max && first - i32_min >= steps)
    {
        tail_lanes_here(tail.data(), tail.size(), static_cast<std::int32_t>(first));
        return;
    }
    for (std::size_t k = 0; k < tail.size(); ++k)
        tail[k] = static_cast<float>(static_cast<std::int64_t>(tail_start - p0 - k));
}

std::span<std::atomic<std::uint64_t>> words_of(const ClaimWords& words, std::size_t count) noexcept
{
    return {words.get(), count};
}

// The stream host's lanes and words, or null when the runner gave the voice none.
bool host_has_lanes(const StreamHost& host) noexcept
{
    return host.lanes != nullptr && host.lane_count > 0 && host.claim_words_share != nullptr &&
           *host.claim_words_share != nullptr;
}

bool claim_valid(const StreamClaim& claim, const StreamHost& host) noexcept
{
    return host_has_lanes(host) && claim.lane < host.lane_count &&
           pool::is_claim_current(words_of(claim.words, host.lane_count), {claim.lane, claim.word});
}

// Stops the lane the clip still holds, then gives its word back.
void host_release_slot(AudioClipState& state, const StreamHost& host) noexcept
{
    StreamClaim claim = std::move(*state.claim);
    state.claim.reset();
    if (claim_valid(claim, host))
        host.lanes[claim.lane].stop();
    release_claim_word(claim);
}

// At namespace scope, so the audio thread never takes a function-local static's guard or registers its
// destructor.
const std::shared_ptr<const wobrix::core::AudioBuffer> no_prefix;

bool send_request(const AudioClipParams& params, const StreamHost& host, const StreamClaim& claim,
                  std::uint64_t position, bool with_prefix) noexcept
{
    // request() answers true when the ring was full and nothing was sent.
    return !host.lanes[claim.lane].request(params.asset, position, with_prefix ? params.buffer : no_prefix);
}

void host_claim_slot(AudioClipState& state, const AudioClipParams& params, const StreamHost& host,
                     tarnel::run::RunContext& context, std::uint64_t position, bool with_prefix) noexcept
{
    state.request_state = 2;
    state.source_identity = params.buffer.get();
    if (!state.claim || !claim_valid(*state.claim, host))
    {
        std::optional<pool::LaneClaim> claimed;
        if (host_has_lanes(host))
            claimed = pool::claim_lane(words_of(*host.claim_words_share, host.lane_count), host.owner_id);
        // A stale claim is given back either way, so an exhausted pool is reported once, not every block.
        if (state.claim)
        {
            release_claim_word(*state.claim);
            state.claim.reset();
        }
        if (!claimed)
        {
            context.emit_event(stream_lane_exhausted_event);
            return;
        }
        state.claim =
            StreamClaim{*host.claim_words_share, claimed->word, static_cast<std::uint32_t>(claimed->index)};
    }
    if (!send_request(params, host, *state.claim, position, with_prefix))
    {
        state.pending_position = position;
        state.request_state = with_prefix ? 1 : 0;
    }
}

void empty_cursor(AudioClipState& state, std::uint64_t at) noexcept
{
    if (state.cursor)
        state.cursor->move_to(at);
}

// Reads up to `count` frames from the lane into the cursor after its buffered frames; the frames read.
std::uint64_t read_lane(StreamCursor& cursor, pool::StreamLane& lane, std::uint64_t count) noexcept
{
    std::size_t from = static_cast<std::size_t>(cursor.buffered);
    pool::ReadResult read =
        lane.read_into(wobrix::core::AudioSlice(cursor.frames, from, from + static_cast<std::size_t>(count)));
    cursor.ended = cursor.ended || read.ended;
    cursor.failed = cursor.failed || read.failed;
    return read.frames;
}

// The output's frames a stream is read straight into: `channels` interleaved channels (one: a packed
// channel), none when the block goes through the cursor.
struct DirectFrames
{
    std::span<float> values;
    std::size_t channels = 1;

    bool empty() const noexcept { return values.empty(); }
    std::size_t frames() const noexcept { return values.size() / channels; }
};

// Reads up to `direct`'s frames from the lane straight into it; the frames read. The cursor, empty
// at the block's first frame, moves past them as if it had held and dropped them.
std::uint64_t read_lane_direct(StreamCursor& cursor, pool::StreamLane& lane, DirectFrames direct) noexcept
{
    std::size_t got = 0;
    while (got < direct.frames() && !cursor.ended && !cursor.failed)
    {
        const std::span<float> rest = direct.values.subspan(got * direct.channels);
        pool::ReadResult read = direct.channels == 1
                                    ? lane.read_into_spans(std::span<const std::span<float>>(&rest, 1))
                                    : lane.read_into_interleaved(rest, direct.channels);
        cursor.ended = cursor.ended || read.ended;
        cursor.failed = cursor.failed || read.failed;
        got += static_cast<std::size_t>(read.frames);
        if (read.frames == 0)
            break;
    }
    cursor.position += got;
    return got;
}

// Brings frames [p0, p1) into the cursor as far as the lane has them. With a `direct` span of the block's
// p1 − p0 frames, a cursor empty at p0 is skipped: the frames go straight there and their count is
// returned; otherwise none.
std::optional<std::uint64_t> pull_stream(StreamCursor& cursor, pool::StreamLane& lane, std::uint64_t p0,
                                         std::uint64_t p1, DirectFrames direct) noexcept
{
    if (cursor.position < p0)
        cursor.discard(std::min(p0 - cursor.position, cursor.buffered));
    while (cursor.position < p0 && !cursor.ended && !cursor.failed)
    {
        std::uint64_t frames =
            read_lane(cursor, lane, std::min<std::uint64_t>(p0 - cursor.position, cursor.capacity));
        cursor.buffered = 0;
        cursor.position += frames;
        if (frames == 0)
            break;
    }
    if (!direct.empty() && cursor.position == p0 && cursor.buffered == 0)
        return read_lane_direct(cursor, lane, direct);
    while (cursor.position <= p1 - 1 && cursor.buffered < p1 - cursor.position && !cursor.ended &&
           !cursor.failed)
    {
        std::uint64_t needed = p1 - cursor.position;
        std::uint64_t count = std::min(needed - cursor.buffered, cursor.capacity - cursor.buffered);
        if (count == 0)
            break;
        std::uint64_t frames = read_lane(cursor, lane, count);
        cursor.buffered += frames;
        if (frames == 0)
            break;
    }
    return std::nullopt;
}

// The prefix buffer's frames from playhead `p0` on; its frame 0 is the head start.
PlayedFrames prefix_frames(const AudioClipParams& params, std::uint64_t p0) noexcept
{
    if (p0 < params.head_start)
        return {};
    return PlayedFrames::of(*params.buffer, p0 - params.head_start, params.buffer->frames());
}

// What the stream gives a block: frames to copy, or (`direct`) the count already read into the output.
struct StreamPlay
{
    PlayedFrames played;
    std::optional<std::uint64_t> direct;
};

// The stream procedure for frames [p0, p0 + m): claims and requests, pulls the lane into the cursor (or into
// `direct`, the output's m frames, when it can) and reports starvation and failure.
StreamPlay play_stream(const AudioClipParams& params, AudioClipState& state, tarnel::run::RunContext& context,
                       std::size_t m, std::uint64_t p0, DirectFrames direct) noexcept
{
    const StreamHost& host = run_host(context).streams;
    std::uint64_t p1 = p0 + m;
    if (!state.started)
    {
        state.started = true;
        bool with_prefix = p0 == params.head_start;
        if (!with_prefix)
            empty_cursor(state, p0);
        host_claim_slot(state, params, host, context, p0, with_prefix);
    }
    // The claim word is read once a block, and again only after the claim is made anew.
    bool valid = state.claim && claim_valid(*state.claim, host);
    if (state.claim && (!valid || state.source_identity != params.buffer.get()))
    {
        empty_cursor(state, p0);
        state.primed = false;
        state.starved_reported = false;
        state.failed_reported = false;
        host_claim_slot(state, params, host, context, p0, false);
        valid = state.claim && claim_valid(*state.claim, host);
    }
    if (state.request_state != 2 && valid &&
        send_request(params, host, *state.claim, state.pending_position, state.request_state == 1))
        state.request_state = 2;
    if (!state.claim || state.request_state != 2)
        return {prefix_frames(params, p0), std::nullopt};
    if (!state.cursor)
        base::fatal_stop(messages::clip_cursor_preallocated);
    StreamCursor& cursor = *state.cursor;
    std::optional<std::uint64_t> direct_frames;
    if (valid)
    {
        direct_frames = pull_stream(cursor, host.lanes[state.claim->lane], p0, p1, direct);
        if ((direct_frames ? *direct_frames : cursor.buffered) > 0)
            state.primed = true;
    }
    bool covered = direct_frames ? *direct_frames == m
                                 : cursor.position == p0 && cursor.position + cursor.buffered >= p1;
    if (covered)
        state.starved_reported = false;
    else if (cursor.failed)
    {
        if (!state.failed_reported)
        {
            context.emit_event(stream_failed_event);
            state.failed_reported = true;
        }
    }
    else if (!cursor.ended && state.primed && !state.starved_reported)
    {
        context.emit_event(stream_starved_event);
        state.starved_reported = true;
    }
    if (direct_frames)
        return {{}, direct_frames};
    if (p0 < cursor.position)
        return {};
    return {PlayedFrames::of(cursor.frames, p0 - cursor.position, cursor.buffered), std::nullopt};
}

// The clip's audio output cut to the block (in `store` when it is not read in place): an event view has no
// fill, a uniform one is not audio.
const io::DataMut& audio_output_of(const tarnel::run::ProcessorCtx& ctx, const io::DataMut& output,
                                   io::DataMut& store) noexcept
{
    const io::DataMut& cut = cut_in_place(output, ctx.output_start, ctx.output_end, store);
    if (cut.timing() == Timing::event) [[unlikely]]
        base::fatal_stop(tarnel::run::machine_messages::event_scalar_fill);
    if (cut.timing() == Timing::uniform) [[unlikely]]
        base::fatal_stop(messages::audio_clip.output_not_stream);
    io::detail::check_element_type(PrimitiveType::f32, cut.element_type().element());
    return cut;
}

void check_count(std::size_t expected, std::size_t found, const char* message) noexcept
{
    if (expected != found) [[unlikely]]
        base::fatal_stopf("%s (left: %zu, right: %zu)", message, found, expected);
}

// The block's end: the lane given back once the clip is past its end, the saved values and playhead.
template <class Outputs>
[[gnu::always_inline]] inline bool finish_block(const AudioClipParams& params, AudioClipState& state,
                                                tarnel::run::RunContext& context, std::size_t i,
                                                std::size_t m, std::size_t n, const Outputs& out) noexcept
{
    bool reaches_end = m > 0 && i + m == n;
    std::uint64_t last = state.playhead - (reaches_end ? 1 : 0);
    bool active = last < params.end;
    if (!active && state.claim)
    {
        state.request_state = 2;
        host_release_slot(state, run_host(context).streams);
    }
    state.saved_position = static_cast<float>(static_cast<double>(frame_as_f32(last)) * params.ratio);
    state.saved_rate = reaches_end ? params.asset_rate : 0.0f;
    state.saved_active = active;
    out.playhead(state.saved_position, state.saved_rate);
    return active;
}

// The block's audio around a direct read of `got` frames into its first `read` channels at frame `i`:
// silence before them and after, and in every further channel.
template <class Outputs>
void write_direct(const Outputs& out, std::size_t channels, std::size_t read, std::size_t i, std::size_t got,
                  std::size_t n) noexcept
{
    for (std::size_t c = 0; c < channels; ++c)
    {
        const io::ChannelMut<float> channel = out.channel(c);
        if (c < read)
        {
            zero_frames(channel, 0, i);
            zero_frames(channel, i + got, n);
        }
        else
            zero_frames(channel, 0, n);
    }
}

// One block of n > 0 frames into checked or plain outputs; the active flag it reports.
template <class Outputs>
bool render_block(const AudioClipParams& params, AudioClipState& state, std::size_t n,
                  const BodyDistance& body, std::span<float> tail, const Outputs& out,
                  tarnel::run::RunContext& context) noexcept
{
    const std::size_t channels = out.channels();
    // The tail distance is one f32 per frame; a shorter slice takes what fits.
    tail = tail.first(std::min(n, tail.size()));

    std::size_t i = start_frame(body, n, params.head_length);
    if (i == n)
    {
        std::fill(tail.begin(), tail.end(), far_tail);
        write_audio(out, channels, n, 0, n, {});
        out.playhead(0, 0);
        return true;
    }
    std::uint64_t p0 = state.playhead;
    std::uint64_t remaining = params.end > p0 ? params.end - p0 : 0;
    std::size_t m = static_cast<std::size_t>(std::min<std::uint64_t>(n - i, remaining));
    state.playhead = p0 + m;
    const std::size_t tail_head = std::min(i, tail.size());
    const std::size_t tail_run = std::min(i + m, tail.size());
    std::fill(tail.begin(), tail.begin() + tail_head, far_tail);
    write_tail_run(tail.subspan(tail_head, tail_run - tail_head), params.tail_start, p0);
    std::fill(tail.begin() + tail_run, tail.end(), 0.0f);

    PlayedFrames played;
    if (m > 0 && params.source == ClipSource::loaded)
        played = {params.samples, params.buffer_channels, params.buffer_frames, p0, params.buffer_frames};
    else if (m > 0 && params.source == ClipSource::streamed)
    {
        // A mono clip into a packed channel, and a stereo one into two interleaved channels, read their lane
        // straight into the output.
        DirectFrames direct;
        if (channels >= 1 && params.channels == 1)
        {
            const io::ChannelMut<float> only = out.channel(0);
            if (only.stride() == 1)
                direct = {{only.data() + i, m}, 1};
        }
        else if (channels == 2 && params.channels == 2)
        {
            const io::ChannelMut<float> left = out.channel(0);
            const io::ChannelMut<float> right = out.channel(1);
            if (left.stride() == 2 && right.stride() == 2 && right.data() == left.data() + 1)
                direct = {{left.data() + 2 * i, 2 * m}, 2};
        }
        StreamPlay stream = play_stream(params, state, context, m, p0, direct);
        played = stream.played;
        if (stream.direct)
        {
            write_direct(out, channels, direct.channels, i, static_cast<std::size_t>(*stream.direct), n);
            return finish_block(params, state, context, i, m, n, out);
        }
    }
    write_audio(out, channels, i, m, n, played);
    return finish_block(params, state, context, i, m, n, out);
}

// One block through checked views; the active flag it reports.
bool render(const AudioClipParams& params, AudioClipState& state, const tarnel::run::ProcessorCtx& ctx,
            const BodyDistance& body, std::span<float> tail, std::span<const io::DataRef> core_inputs,
            std::span<io::DataMut> core_outputs, tarnel::run::RunContext& context) noexcept
{
    check_count(0, core_inputs.size(), messages::clip_no_core_inputs);
    check_count(2, core_outputs.size(), messages::clip_two_core_outputs);
    io::DataMut position_store;
    const io::DataMut& position =
        cut_in_place(core_outputs[1], ctx.output_start, ctx.output_end, position_store);
    std::size_t n = ctx.output_end - ctx.output_start;
    if (n == 0)
    {
        write_playhead(position, state.saved_position, state.saved_rate);
        return state.saved_active;
    }
    io::DataMut audio_store;
    const io::DataMut& audio = audio_output_of(ctx, core_outputs[0], audio_store);
    return render_block(params, state, n, body, tail, CheckedOutputs{audio, position}, context);
}

// One block through plain ports (plain_clip_core and plain_outputs both found theirs): the same as render.
[[gnu::flatten]] bool render_plain(const AudioClipParams& params, AudioClipState& state,
                                   const tarnel::run::ProcessorCtx& ctx, const ClipCorePorts& ports,
                                   const PlainOutputs& out, tarnel::run::RunContext& context) noexcept
{
    std::size_t n = ctx.output_end - ctx.output_start;
    if (n == 0)
    {
        out.playhead(state.saved_position, state.saved_rate);
        return state.saved_active;
    }
    return render_block(params, state, n, ports.body, ports.tail, out, context);
}

} // namespace

HeadPlacement place_head(std::uint64_t head_start, std::uint64_t body_start, std::uint64_t engine,
                         std::uint64_t asset) noexcept
{
    if (asset == 0)
        base::fatal_stop(messages::clip_asset_rate);
    // Checked before subtracting, so the head's length cannot wrap.
    if (head_start > body_start)
        base::fatal_stop(messages::clip_head_before_body);
    u128 head_length = u128{body_start - head_start} * engine / asset;
    if (head_length > u64_limit)
        base::fatal_stop(messages::clip_head_fits);
    HeadPlacement head;
    head.body = nearest_frame(body_start, engine, asset);
    if (head.body < head_length)
        base::fatal_stop(messages::clip_body_after_head);
    head.head_length = static_cast<std::uint64_t>(head_length);
    head.head_start = head.body - head.head_length;
    return head;
}

AudioClipParams audio_clip_params(const tarnel::ops::AudioOperator& op,
                                  const tarnel::run::BuildContext& context)
{
    if (context.resource == nullptr)
        base::fatal_stop(messages::clip_binds_one_resource);
    const std::uint64_t engine = whole_hertz(context.engine.sample_rate);
    const std::uint64_t asset = op.asset_rate;
    const HeadPlacement head = place_head(op.head_start, op.body_start, engine, asset);
    AudioClipParams params;
    params.body = head.body;
    params.head_start = head.head_start;
    params.tail_start = nearest_frame(op.tail_start, engine, asset);
    params.end = nearest_frame(op.tail_end, engine, asset);
    if (!(params.head_start <= params.body && params.body <= params.tail_start &&
          params.tail_start <= params.end))
        base::fatal_stop(messages::clip_boundaries_ordered);
    params.head_length = static_cast<float>(params.body - params.head_start);

    const bool streamed = std::holds_alternative<tarnel::ops::StreamLoad>(op.load_mode);
    params.mode = streamed ? ClipMode::stream : ClipMode::in_memory;
    // The contents loader is the only producer of bound resources, and it binds audio buffers.
    params.buffer = std::static_pointer_cast<const wobrix::core::AudioBuffer>(*context.resource);
    if (params.buffer != nullptr)
    {
        params.samples = params.buffer->samples().data();
        params.buffer_channels = params.buffer->channels();
        params.buffer_frames = params.buffer->frames();
    }
    if (params.buffer == nullptr)
        params.source = ClipSource::none;
    else if (streamed)
    {
        params.source = ClipSource::streamed;
        params.asset = wobrix::core::AssetId{op.asset};
    }
    else
        params.source = ClipSource::loaded;
    params.ratio = static_cast<double>(asset) / static_cast<double>(engine);
    params.cursor_capacity = context.engine.max_block_len;
    params.channels = op.stereo ? 2 : 1;
    params.asset_rate = static_cast<float>(op.asset_rate);
    return params;
}

tarnel::run::StateSignature audio_state_signature(const AudioClipParams& params) noexcept
{
    tarnel::run::ShapeHasher hasher;
    hasher.write_u64(params.mode == ClipMode::stream ? 1 : 0);
    if (params.mode == ClipMode::stream)
    {
        hasher.write_u64(params.channels);
        hasher.write_u64(params.cursor_capacity);
    }
    return {AudioClipState::state_type, hasher.finish()};
}

tarnel::run::Processor audio_operator_processor(const tarnel::ops::AudioOperator& op,
                                                const tarnel::run::BuildContext& context)
{
    auto params = std::make_shared<const AudioClipParams>(audio_clip_params(op, context));
    tarnel::run::StateSignature signature = audio_state_signature(*params);
    return tarnel::run::Processor(tarnel::run::processors::Audio{std::move(params), signature});
}

const AudioClipParams& audio_params_of(const tarnel::run::Processor& processor) noexcept
{
    const auto* audio = processor.get_if<tarnel::run::processors::Audio>();
    if (audio == nullptr || audio->params == nullptr) [[unlikely]]
        base::fatal_stop(messages::audio_clip_of_another_kind);
    return *static_cast<const AudioClipParams*>(audio->params.get());
}

StreamCursor::StreamCursor(std::size_t channels, std::size_t capacity_frames, std::uint64_t at)
    : frames(channels, capacity_frames), capacity(capacity_frames), position(at)
{
}

void StreamCursor::move_to(std::uint64_t at) noexcept
{
    position = at;
    buffered = 0;
    ended = false;
    failed = false;
}

void StreamCursor::discard(std::uint64_t count) noexcept
{
    const std::size_t dropped = static_cast<std::size_t>(count);
    const std::size_t kept = static_cast<std::size_t>(buffered) - dropped;
    for (std::size_t c = 0; c < frames.channels(); ++c)
    {
        std::span<float> channel = frames.channel_mut(c);
        std::memmove(channel.data(), channel.data() + dropped, kept * sizeof(float));
    }
    buffered = kept;
    position += count;
}

void release_claim_word(StreamClaim& claim) noexcept
{
    if (claim.words != nullptr)
        pool::release_lane(words_of(claim.words, std::size_t{claim.lane} + 1), {claim.lane, claim.word});
    claim.words.reset();
}

const tarnel::run::StateTypeId AudioClipState::state_type = tarnel::run::state_type_ids::audio;

AudioClipState::AudioClipState(const AudioClipParams& params)
    : playhead(params.head_start), initial_playhead(params.head_start)
{
    if (params.mode == ClipMode::stream)
        cursor.emplace(static_cast<std::size_t>(params.channels),
                       static_cast<std::size_t>(params.cursor_capacity), params.head_start);
}

AudioClipState::~AudioClipState()
{
    if (claim)
        release_claim_word(*claim);
}

void AudioClipState::reset() noexcept
{
    playhead = initial_playhead;
    empty_cursor(*this, initial_playhead);
    started = false;
    primed = false;
    starved_reported = false;
    failed_reported = false;
    if (claim)
    {
        release_claim_word(*claim);
        claim.reset();
    }
    request_state = 2;
    saved_position = 0;
    saved_rate = 0;
    saved_active = true;
}

std::unique_ptr<tarnel::run::ProcessorState> new_audio_clip_state(const tarnel::run::Processor& processor)
{
    return std::make_unique<AudioClipState>(audio_params_of(processor));
}

tarnel::run::RunResult process_audio_clip(const tarnel::run::Processor& processor,
                                          tarnel::run::ProcessorCtx& ctx, tarnel::run::ProcessorState* state,
                                          tarnel::run::RunContext& context) noexcept
{
    // The state and the parameters are each a line of their own that a block of many clips rarely finds in
    // the cache: both asked for at once, the two waits overlap.
    if (const auto* audio = processor.get_if<tarnel::run::processors::Audio>())
        __builtin_prefetch(audio->params.get());
    AudioClipState& clip = state_as<AudioClipState>(state, messages::audio_clip);
    const AudioClipParams& params = audio_params_of(processor);
    ClipCorePorts ports;
    PlainOutputs plain;
    // Ports as the run machine lays them out need no view copied or checked again.
    if (plain_clip_core(ctx, 1, ports) && plain_outputs(ctx, plain)) [[likely]]
    {
        *ports.active = render_plain(params, clip, ctx, ports, plain, context);
        return {};
    }
    ports = checked_clip_core(ctx, 1);
    *ports.active = render(params, clip, ctx, ports.body, ports.tail, {}, ctx.outputs.subspan(2, 2), context);
    return {};
}

} // namespace corvane::ops
