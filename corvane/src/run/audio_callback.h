#pragma once
// The output stream's data callback: one call fills one device buffer. It applies the waiting commands, runs
// every playing voice's program over the buffer in chunks of the program's block size, adds the stand-in
// instrument, applies the output gain, interleaves, and sends the buffer's reports. Audio thread only: it
// never waits, and all scratch memory comes from the runner's arena.

#include "corvane/src/run/audio_loop.h"

#include <cstddef>
#include <cstdint>

namespace tarnel::run::io
{
class DataRef;
} // namespace tarnel::run::io

namespace corvane::run
{

// The sample formats a device buffer may come in; only 32-bit float is rendered.
enum class SampleFormat : std::uint8_t
{
    i16 = 0,
    i32 = 1,
    f32 = 2,
    f64 = 3,
};

// The platform's device buffer: `sample_count` samples of `format` at `samples`.
struct DeviceBuffer
{
    void* samples = nullptr;
    std::size_t sample_count = 0;
    SampleFormat format = SampleFormat::f32;
};

// A stream instant as the platform gives it.
struct StreamInstant
{
    std::int64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
};

struct CallbackInfo
{
    StreamInstant callback;
    StreamInstant playback;
};

// Wakes the audio loop's worker, which drains the update and retire rings. Provided by the platform layer;
// wake() is one atomic exchange and, only when the worker is parked, one wake call.
class WorkerWaker
{
public:
    virtual void wake() noexcept = 0;

protected:
    ~WorkerWaker() = default;
};

// What the callback owns for the life of the output stream.
struct CallbackState
{
    // Stops for a channel count of 0. The waker may be null; it must outlive the state.
    CallbackState(RunnerAudioLoop audio_loop, CommandConsumer control_ring, UpdateProducer update_link,
                  RetireSink retire_sink, std::uint64_t output_channels, WorkerWaker* worker_waker) noexcept;

    RunnerAudioLoop loop;
    CommandConsumer control;
    UpdateProducer link;
    RetireSink retire;
    std::uint64_t channels;
    std::uint64_t frame_position = 0; // frames rendered since the stream started, wrapping
    WorkerWaker* waker;
    std::uint64_t latest_playback_nanoseconds = 0; // never decreases
};

// Audio thread. Fills one device buffer.
void audio_callback(CallbackState& state, const DeviceBuffer& buffer, const CallbackInfo& info) noexcept;

// Audio thread. A one-channel stream of `frames` frames holding `value` in every frame, in the arena. Unit
// and 64-bit values stop.
tarnel::run::io::DataRef voice_param_view(tarnel::run::Arena& arena, std::size_t frames,
                                          const AtomValue& value) noexcept;

} // namespace corvane::run
