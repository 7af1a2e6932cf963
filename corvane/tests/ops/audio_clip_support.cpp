// The audio clip tests' shared operators, assets and clip runs. Test thread.

#include "corvane/tests/ops/audio_clip_support.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace corvane_test
{

// Builds clip operators, numbered assets and processors, and drives one clip stage over views the
// tests can read. AudioClipRun holds the asset, the processor run and whole-length views; its
// block methods write those views in place, or run through block-length views and copy the results
// back. Clip state lives in the run and carries over between calls, so ranges have to be run in
// playing order. block_over_junk returns raw output bytes and leaves the clip's own views as they
// were.
AudioOperator clip_operator(std::uint64_t head, std::uint64_t body, std::uint64_t tail, std::uint64_t end,
                            std::uint32_t asset_rate, bool streamed, bool stereo)
{
    tarnel::ops::LoadMode mode = tarnel::ops::InMemoryLoad{};
    if (streamed)
        mode = tarnel::ops::StreamLoad{100, head, body};
    return AudioOperator{mode, base::Uuid{}, head, body, tail, end, asset_rate, stereo};
}

// Counting from 1 keeps 0 free to mean silence. Channel 1, frame 4 holds 1005. Past 1000 frames
// the numbers overlap: channel 0, frame 1000 holds 1001, just like channel 1, frame 0.
std::shared_ptr<const void> numbered_asset(std::size_t channels, std::size_t frames)
{
    auto buffer = std::make_shared<AudioBuffer>(channels, frames);
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t k = 0; k < frames; ++k)
            buffer->channel_mut(c)[k] = static_cast<float>(c * 1000 + k + 1);
    return buffer;
}

// A null `resource` is allowed and gives a processor without a source.
Processor clip_processor(const AudioOperator& op, float rate, const std::shared_ptr<const void>& resource,
                         std::uint64_t max_block)
{
    install_test_engine_kinds();
    tarnel::run::EngineContext engine{max_block, rate};
    return tarnel::ops::Operator(op).processor(tarnel::run::BuildContext{engine, &resource});
}

// The -1 fill marks audio and position values no block wrote: neither silence nor a numbered
// asset's sample is negative.
ClipViews::ClipViews(std::size_t frames, std::uint16_t channels)
    : body(1, frames), tail(1, frames, -1.0f), audio(channels, frames, -1.0f), position({-1.0f, -1.0f})
{
}

// The order is the port order, and block_in_planar_views relies on audio being at index 2. The
// views point into this object, which has to outlive them.
std::vector<DataMut> ClipViews::outputs()
{
    DataMut flag = DataMut::uniform(tarnel::run::io::ElementSliceMut::of(std::span<bool>(active.values)));
    return {tail.mut(), flag, audio.mut(), position.mut()};
}

// Members are initialised in declaration order, so `asset` has already been moved into `resource`
// when `run` is built and must not be read there. The views take their channel count from the
// operator, not the asset.
AudioClipRun::AudioClipRun(const AudioOperator& op, std::shared_ptr<const void> asset, std::size_t frames,
                           float rate)
    : resource(std::move(asset)), run(clip_processor(op, rate, resource, 4096), rate),
      views(frames, op.stereo ? 2 : 1)
{
}

void AudioClipRun::block(std::size_t start, std::size_t end)
{
    std::vector<DataRef> inputs = views.inputs();
    std::vector<DataMut> outputs = views.outputs();
    ASSERT_TRUE(run.block(inputs, outputs, start, end));
}

void AudioClipRun::block_in_own_views(std::size_t start, std::size_t end)
{
    const std::size_t channels = views.audio.channels;
    ClipViews own(end - start, views.audio.channels);
    std::copy(views.body.values.begin() + static_cast<std::ptrdiff_t>(start),
              views.body.values.begin() + static_cast<std::ptrdiff_t>(end), own.body.values.begin());
    std::vector<DataRef> inputs = own.inputs();
    std::vector<DataMut> outputs = own.outputs();
    ASSERT_TRUE(run.block(inputs, outputs, 0, end - start));
    std::copy(own.tail.values.begin(), own.tail.values.end(),
              views.tail.values.begin() + static_cast<std::ptrdiff_t>(start));
    // Audio is interleaved, so frame 8 of a stereo clip starts at value 16.
    std::copy(own.audio.values.begin(), own.audio.values.end(),
              views.audio.values.begin() + static_cast<std::ptrdiff_t>(start * channels));
    views.active.values = own.active.values;
    views.position.values = own.position.values;
}

void AudioClipRun::block_in_planar_views(std::size_t start, std::size_t end)
{
    const std::size_t channels = views.audio.channels;
    const std::size_t frames = end - start;
    ClipViews own(frames, views.audio.channels);
    std::copy(views.body.values.begin() + static_cast<std::ptrdiff_t>(start),
              views.body.values.begin() + static_cast<std::ptrdiff_t>(end), own.body.values.begin());
    std::vector<float> planar(channels * frames, -1.0f);
    std::vector<DataRef> inputs = own.inputs();
    std::vector<DataMut> outputs = own.outputs();
    // Replaces the interleaved audio view: consecutive frames lie 1 value apart and channels
    // `frames` values apart.
    outputs[2] = DataMut::stream(tarnel::run::io::ElementSliceMut::of(std::span<float>(planar)),
                                 tarnel::run::io::StreamDataShape{frames, frames, 1, views.audio.channels});
    ASSERT_TRUE(run.block(inputs, outputs, 0, frames));
    std::copy(own.tail.values.begin(), own.tail.values.end(),
              views.tail.values.begin() + static_cast<std::ptrdiff_t>(start));
    // With 4 frames from start 8 in stereo, channel 1 of block frame 2 moves from planar[6] to
    // values[21].
    for (std::size_t k = 0; k < frames; ++k)
        for (std::size_t c = 0; c < channels; ++c)
            views.audio.values[(start + k) * channels + c] = planar[c * frames + k];
    views.active.values = own.active.values;
    views.position.values = own.position.values;
}

std::array<std::vector<unsigned char>, 4> block_over_junk(AudioClipRun& clip, std::size_t start,
                                                          std::size_t end, unsigned char junk, bool flag)
{
    ClipViews own(end - start, clip.views.audio.channels);
    std::copy(clip.views.body.values.begin() + static_cast<std::ptrdiff_t>(start),
              clip.views.body.values.begin() + static_cast<std::ptrdiff_t>(end), own.body.values.begin());
    // A frameless block leaves empty stream vectors, whose data may be null, and memset must not
    // be given a null pointer.
    for (std::vector<float>* values : {&own.tail.values, &own.audio.values, &own.position.values})
        if (!values->empty())
            std::memset(values->data(), junk, values->size() * sizeof(float));
    // Assigned as a bool, since a junk byte such as 0xa5 is not a valid bool value.
    own.active.values[0] = flag;
    std::vector<DataRef> inputs = own.inputs();
    std::vector<DataMut> outputs = own.outputs();
    EXPECT_TRUE(clip.run.block(inputs, outputs, 0, end - start));
    auto bytes = [](const auto& values)
    {
        const auto* first = reinterpret_cast<const unsigned char*>(values.data());
        return std::vector<unsigned char>(first, first + values.size() * sizeof(values[0]));
    };
    return {bytes(own.tail.values), bytes(own.active.values), bytes(own.audio.values),
            bytes(own.position.values)};
}

void count_down(ClipViews& views, std::size_t start)
{
    // Both terms become floats before subtracting, because an unsigned difference would wrap once
    // k passes `start`. With start 12, frame 10 holds 2 and frame 13 holds -1.
    for (std::size_t k = 0; k < views.body.frames; ++k)
        views.body.values[k] = static_cast<float>(start) - static_cast<float>(k);
}

} // namespace corvane_test
