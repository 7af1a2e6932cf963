#pragma once
// What the audio clip's tests share: clip operators, numbered assets, the processor as the compiler makes it,
// and one clip stage run over whole views. Test thread.

#include "corvane/src/ops/audio_clip.h"
#include "corvane/tests/ops/harness.h"
#include "tarnel/src/ops/engine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace corvane_test
{

using corvane::ops::AudioClipParams;
using corvane::ops::AudioClipState;
using tarnel::ops::AudioOperator;
using wobrix::core::AudioBuffer;

inline constexpr float far_tail = std::numeric_limits<float>::max();

// Boundaries in asset frames; a streamed clip prefetches 100 ms from its head and body.
AudioOperator clip_operator(std::uint64_t head, std::uint64_t body, std::uint64_t tail, std::uint64_t end,
                            std::uint32_t asset_rate, bool streamed = false, bool stereo = false);

// An asset whose sample at frame k of channel c is c × 1000 + k + 1, so every copied frame names its source.
std::shared_ptr<const void> numbered_asset(std::size_t channels, std::size_t frames);

// The processor the compiler makes with `resource` bound to the stage.
Processor clip_processor(const AudioOperator& op, float rate, const std::shared_ptr<const void>& resource,
                         std::uint64_t max_block = 64);

// The clip's views over a run of `frames` frames: the body distance in, the four outputs out.
struct ClipViews
{
    ClipViews(std::size_t frames, std::uint16_t channels);
    std::vector<DataRef> inputs() const { return {body.ref()}; }
    std::vector<DataMut> outputs();
    float sample(std::size_t frame, std::size_t channel = 0) const
    {
        return audio.values[frame * audio.channels + channel];
    }

    HostStream<float> body;
    HostStream<float> tail;
    struct
    {
        std::array<bool, 1> values{false};
    } active;
    HostStream<float> audio;
    HostUniform<float> position;
};

// One clip stage for blocks of up to 4,096 frames over views of `frames` frames. Named apart from the build
// tests' ClipRun in the same namespace: two classes of one name break the one-definition rule, and a test
// executable holding both destroyed one with the other's destructor.
struct AudioClipRun
{
    AudioClipRun(const AudioOperator& op, std::shared_ptr<const void> asset, std::size_t frames,
                 float rate = 48000);
    void block(std::size_t start, std::size_t end);
    // Frames [start, end) through views of the block's own length, as the run machine sizes a stage's views
    // (the clip reads them in place, without cutting), copied back into `views` afterwards.
    void block_in_own_views(std::size_t start, std::size_t end);
    // As block_in_own_views, but the audio view planar (each channel's frames together), which the clip
    // cannot read a stream into directly, so a stereo stream goes through its cursor.
    void block_in_planar_views(std::size_t start, std::size_t end);
    AudioClipState& state() { return static_cast<AudioClipState&>(*run.state()); }

    std::shared_ptr<const void> resource;
    ProcessorRun run;
    ClipViews views;
};

// One block of `clip` through views of the block's own length, as the run machine hands a stage its buffers,
// every byte of the stream and playhead outputs first set to `junk` and the flag to `flag`: the bytes of
// the four outputs afterwards, in port order.
std::array<std::vector<unsigned char>, 4> block_over_junk(AudioClipRun& clip, std::size_t start,
                                                          std::size_t end, unsigned char junk, bool flag);

// Body distance that counts down by one per frame and reaches the head length (here 0) at `start`.
void count_down(ClipViews& views, std::size_t start);

} // namespace corvane_test
